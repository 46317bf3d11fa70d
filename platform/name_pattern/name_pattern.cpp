#include "platform/name_pattern/name_pattern.h"

#include <cstdint>

namespace {

// A byte that begins no well-formed UTF-8 character stands for itself, as a
// value past every code point, so that it matches no character. Such bytes
// are names in the Windows character set (as the Windows build keeps them):
// they fold as code page 1252 does.
constexpr uint32_t kRawByte = 0x110000;

std::vector<uint32_t> Decode(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned lead = byte(i);
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xF0 && lead < 0xF5 ? 4
                                                            : 0;
        uint32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        bool whole = length != 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            whole = (byte(i + k) & 0xC0) == 0x80;
            c = c << 6 | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not characters.
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (whole && (c < kLeast[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF))
            whole = false;
        if (whole) {
            out.push_back(c);
            i += length;
        } else {
            out.push_back(kRawByte + lead);
            ++i;
        }
    }
    return out;
}

std::string Encode(const std::vector<uint32_t>& text) {
    std::string out;
    for (uint32_t c : text) {
        if (c >= kRawByte) {
            out += char(c - kRawByte);
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The small letter of a capital of Latin-1, Latin Extended-A, Greek or
// Cyrillic (what code pages 437, 850 and 1250 to 1253 hold), or of a byte
// of code page 1252; any other character as it is.
uint32_t Lower(uint32_t c) {
    if (c >= kRawByte) {
        const uint32_t b = c - kRawByte;
        if ((b >= 0xC0 && b <= 0xDE && b != 0xD7)) return c + 0x20;
        if (b == 0x8A || b == 0x8C || b == 0x8E) return c + 0x10;  // S, OE, Z with caron
        return b == 0x9F ? kRawByte + 0xFF : c;                    // Y with diaeresis
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;  // Y with diaeresis
    // Latin Extended-A: pairs, the capital first, except where the run of
    // pairs is shifted by the dotted I, the dotless i and kra.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    // Greek: the capitals, then those with an accent.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    // Cyrillic: the basic capitals, those before them, and ghe with upturn.
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

std::vector<uint32_t> Folded(const std::string& text) {
    std::vector<uint32_t> out = Decode(text);
    for (uint32_t& c : out) c = Lower(c);
    return out;
}

// Matching with one point to go back to: the last '*' and the name position
// it has taken up to. Going back only to the last '*' is enough, since a
// later '*' can take whatever an earlier one would have.
bool Matches(const std::vector<uint32_t>& pattern, size_t patternLength,
             const std::vector<uint32_t>& name) {
    size_t p = 0, n = 0;
    size_t star = SIZE_MAX, starName = 0;
    while (n < name.size()) {
        if (p < patternLength && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < patternLength && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != SIZE_MAX) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == '*') ++p;
    return p == patternLength;
}

// A folded pattern against a folded name.
bool FoldedMatches(const std::vector<uint32_t>& p, const std::vector<uint32_t>& n) {
    if (Matches(p, p.size(), n)) return true;
    const bool dotStar = p.size() >= 2 && p[p.size() - 2] == '.' && p.back() == '*';
    bool extension = false;
    for (uint32_t c : n) extension = extension || c == '.';
    return dotStar && !extension && Matches(p, p.size() - 2, n);
}

}  // namespace

std::string LowerCaseName(const std::string& name) { return Encode(Folded(name)); }

NameFilter::NameFilter(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)), matched_(patterns_.size(), false) {
    for (const std::string& pattern : patterns_) folded_.push_back(Folded(pattern));
}

bool NameFilter::Takes(const std::string& name) {
    if (patterns_.empty()) return true;
    // Each name is folded once, whatever the number of patterns.
    const std::vector<uint32_t> folded = Folded(name);
    bool taken = false;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        if (FoldedMatches(folded_[i], folded)) {
            matched_[i] = true;
            taken = true;
        }
    }
    return taken;
}

std::vector<std::string> NameFilter::Unmatched() const {
    std::vector<std::string> unmatched;
    for (size_t i = 0; i < patterns_.size(); ++i)
        if (!matched_[i]) unmatched.push_back(patterns_[i]);
    return unmatched;
}
