#include "platform/utf8/utf8.h"

namespace {

// The length of the well-formed sequence at text[at]; 0 for none.
size_t SequenceAt(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    // The second byte's range narrows where the lead byte alone would allow
    // an overlong form (E0, F0), a surrogate (ED) or more than U+10FFFF (F4).
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;  // a continuation byte; C0, C1 (overlong); F5 to FF
    }
    if (text.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[at + k]);
        if (c < low || c > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

}  // namespace

size_t Utf8PieceAt(const std::string& text, size_t at, bool* wellFormed) {
    const size_t n = SequenceAt(text, at);
    *wellFormed = n != 0;
    if (n != 0) return n;
    size_t ill = 1;
    while (at + ill < text.size() && (static_cast<unsigned char>(text[at + ill]) & 0xC0) == 0x80)
        ++ill;
    return ill;
}

bool Utf8IsControl(const std::string& text, size_t at, size_t length) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (length == 1) return c < 0x20 || c == 0x7F;
    return length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

std::string WellFormedUtf8(const std::string& text, const std::string& replacement) {
    std::string out;
    bool wellFormed = false;
    for (size_t at = 0, n = 0; at < text.size(); at += n) {
        n = Utf8PieceAt(text, at, &wellFormed);
        if (wellFormed)
            out.append(text, at, n);
        else
            out += replacement;
    }
    return out;
}
