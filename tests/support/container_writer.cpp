/*
 * Builds ImageDisk and Teledisk files in memory from a raw sector image, so that tests have
 * containers with known contents. Both writers walk cylinders, then heads, then the sectors in
 * interleaved order, and fetch data and marks through the same Sectors view. Each picks a shorter
 * form for repetitive sectors, so the image's contents decide which encodings a test meets. The
 * Teledisk writer gathers everything after its header in one body, which CompressAdvanced packs as
 * a whole when the advanced form is asked for.
 */
#include "tests/support/container_writer.h"

#include "floppy/lzss_huffman.h"

#include <vector>

namespace tavtest {
namespace {

// The sector numbers of a track in the order they pass the head.
std::vector<unsigned> SectorMap(unsigned sectors, unsigned interleave) {
    // Zero means a free slot, which works because sector numbers start at 1.
    std::vector<unsigned> map(sectors, 0);
    unsigned at = 0;
    // When the step lands on a taken slot, the loop moves on to the next free one. Six sectors
    // with interleave 2 fill slots 0, 2 and 4, find 0 taken and go on from 1, which gives 1 4 2 5
    // 3 6.
    for (unsigned number = 1; number <= sectors; ++number) {
        while (map[at] != 0) at = (at + 1) % sectors;
        map[at] = number;
        at = (at + interleave) % sectors;
    }
    return map;
}

bool AllOneByte(const std::string& s) { return s.find_first_not_of(s[0]) == std::string::npos; }

// True when each byte equals the one two places before it, so the first two bytes repeated make up
// the whole string.
bool OnePattern(const std::string& s) {
    for (size_t i = 2; i < s.size(); ++i)
        if (s[i] != s[i - 2]) return false;
    return true;
}

// Sector k of the raw image; its mark, if any.
struct Sectors {
    // These are references, so the view must not outlive the arguments of the writer that made it.
    const std::string& raw;
    const DiskGeometry& g;
    const ContainerOptions& options;
    // Both heads of a cylinder come before the next cylinder, and number counts from 1. With 2
    // heads and 9 sectors, cylinder 1, head 0, sector 1 is (1 * 2 + 0) * 9 + 1 - 1 = 18.
    uint32_t Index(unsigned c, unsigned h, unsigned number) const {
        return (c * g.heads + h) * g.sectors + number - 1;
    }
    std::string Bytes(uint32_t k) const {
        return raw.substr(size_t(k) * g.sectorSize, g.sectorSize);
    }
    // Marks are keyed by the index in the raw image, not by the place on the interleaved track;
    // null means an ordinary sector.
    const SectorMark* Mark(uint32_t k) const {
        const auto m = options.marks.find(k);
        return m == options.marks.end() ? nullptr : &m->second;
    }
};

// The code is the number of doublings from 128 bytes: 512 gives 2. A size between two powers is
// rounded up.
unsigned SizeCode(uint32_t size) {
    unsigned code = 0;
    while ((128u << code) < size) ++code;
    return code;
}

// Low byte first.
void Put16(std::string* s, unsigned v) {
    s->push_back(char(v & 0xFF));
    s->push_back(char(v >> 8 & 0xFF));
}

// Takes the high bit first, starts from zero and has no final inversion. The range from..from + n
// must lie within s.
uint16_t Crc(const std::string& s, size_t from, size_t n) {
    uint16_t crc = 0;
    for (size_t i = from; i < from + n; ++i) {
        crc ^= uint16_t(uint8_t(s[i]) << 8);
        for (int k = 0; k < 8; ++k) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
    }
    return crc;
}

// Runs: two-byte words repeated at least three times as one block, and
// four-byte ones twice over; the rest as literal pieces.
std::string RunsOf(const std::string& s) {
    std::string out, literal;
    auto flush = [&] {
        // The length field is one byte, so a literal of 600 bytes goes out as pieces of 255, 255
        // and 90. An empty literal writes nothing.
        for (size_t at = 0; at < literal.size(); at += 255) {
            const std::string piece = literal.substr(at, 255);
            out += '\0';
            out += char(piece.size());
            out += piece;
        }
        literal.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t best = 0, times = 0;
        // Tries both word sizes and keeps the one that covers more bytes; on a tie the two-byte
        // word stays, being tried first. The count stops at 255 to fit its byte. For "ababab" the
        // two-byte word repeats 3 times, and the block is 1, 3, "ab".
        for (size_t words : {1u, 2u}) {
            const size_t length = 2 * words;
            size_t n = 1;
            while (n < 255 && i + (n + 1) * length <= s.size() &&
                   s.compare(i + n * length, length, s, i, length) == 0)
                ++n;
            if (n * length > best * times && n >= (words == 1 ? 3u : 2u)) {
                best = length;
                times = n;
            }
        }
        if (best == 0) {
            literal += s[i++];
            continue;
        }
        // Pending literals precede this run in the sector, so they must be written before it.
        flush();
        out += char(best / 2);
        out += char(times);
        out += s.substr(i, best);
        i += best * times;
    }
    flush();
    return out;
}

}  // namespace

std::string ImageDiskFile(const std::string& raw, const DiskGeometry& g,
                          const ContainerOptions& options) {
    const Sectors sectors{raw, g, options};
    std::string out = "IMD 1.18: 04/01/2027 12:00:00\r\nA disk for the tests.\r\n\x1A";
    const uint8_t mode = g.sectors * g.sectorSize > 9 * 1024 ? 3 : 5;  // 500 or 250 kbps MFM
    const std::vector<unsigned> map = SectorMap(g.sectors, options.interleave);
    for (unsigned c = 0; c < g.cylinders; ++c)
        for (unsigned h = 0; h < g.heads; ++h) {
            out += char(mode);
            out += char(c);
            // The two top bits announce the cylinder map and the head map, so they must be set
            // exactly when those maps are written below.
            out += char(h | (options.idMaps ? 0xC0 : 0));
            out += char(g.sectors);
            out += char(SizeCode(g.sectorSize));
            for (unsigned n : map) out += char(n);
            if (options.idMaps) {
                out += std::string(g.sectors, char(c));
                out += std::string(g.sectors, char(h));
            }
            // Sector data follows in the order of the number map, since the records carry no
            // number of their own.
            for (unsigned n : map) {
                const uint32_t k = sectors.Index(c, h, n);
                const std::string bytes = sectors.Bytes(k);
                const SectorMark* mark = sectors.Mark(k);
                // A sector without data is the type byte 0 alone; both marks come out the same
                // here.
                if (mark != nullptr &&
                    (*mark == SectorMark::kUnavailable || *mark == SectorMark::kSkipped)) {
                    out += '\0';
                    continue;
                }
                // 01 normal, 03 deleted, 05 error, 07 deleted with error;
                // one more each for one byte throughout.
                int type = 1;
                if (mark != nullptr && *mark == SectorMark::kDeleted) type = 3;
                if (mark != nullptr && *mark == SectorMark::kDataError) type = 5;
                if (mark != nullptr && *mark == SectorMark::kDeletedDataError) type = 7;
                if (AllOneByte(bytes)) {
                    out += char(type + 1);
                    out += bytes[0];
                } else {
                    out += char(type);
                    out += bytes;
                }
            }
        }
    return out;
}

std::string TelediskFile(const std::string& raw, const DiskGeometry& g,
                         const ContainerOptions& options) {
    const Sectors sectors{raw, g, options};
    std::string header = options.advanced ? "td" : "TD";
    header += '\0';                                      // the first volume
    header += char(0x2A);                                // check sequence
    header += char(0x21);                                // version 2.1
    header += char(g.sectors > 9 ? 2 : 0);               // 500 or 250 kbps
    header += char(g.sectors > 9 ? 4 : 3);               // 1.44M or 720K drive
    header += char(options.comment.empty() ? 0 : 0x80);  // single steps; a comment
    header += '\0';                                      // every sector read
    header += char(g.heads);
    // The checksum covers the ten bytes so far, including the signature's case. Flipping its
    // lowest bit is enough to make it mismatch.
    Put16(&header, Crc(header, 0, 10) ^ (options.badHeaderCrc ? 1 : 0));
    std::string body;
    if (!options.comment.empty()) {
        // Four placeholder bytes for checksum and length, filled in below.
        std::string block = "CRLN";
        block += std::string("\x7F\x00\x04\x0C\x00\x00", 6);  // 4 Jan 2027, noon
        block += options.comment;
        block[2] = char(options.comment.size() & 0xFF);
        block[3] = char(options.comment.size() >> 8);
        // The checksum starts at the length field, so the length must be stored before this is
        // computed.
        const uint16_t crc = Crc(block, 2, block.size() - 2);
        block[0] = char(crc & 0xFF);
        block[1] = char(crc >> 8);
        body += block;
    }
    const std::vector<unsigned> map = SectorMap(g.sectors, options.interleave);
    const unsigned code = SizeCode(g.sectorSize);
    auto putSector = [&](unsigned c, unsigned h, unsigned number, uint8_t flags,
                         const std::string* bytes) {
        body += char(c);
        body += char(h);
        body += char(number);
        body += char(code);
        body += char(flags);
        body += '\0';  // its CRC, which the reader does not take
        // A sector without data ends after its six-byte header, with no length field.
        if (bytes == nullptr) return;
        std::string block;
        // The block's first byte names the encoding: 0 raw, 1 repeated pattern, 2 runs. A 512-byte
        // pattern sector is one entry of 256 words, or two of 128 with extraSectors.
        if (OnePattern(*bytes)) {
            // One entry for the sector, or (with the oddities) two.
            block = '\1';
            const unsigned half = options.extraSectors ? g.sectorSize / 4 : g.sectorSize / 2;
            for (unsigned count : {half, g.sectorSize / 2 - half}) {
                if (count == 0) continue;
                Put16(&block, count);
                block += bytes->substr(0, 2);
            }
        } else {
            const std::string runs = RunsOf(*bytes);
            // Runs are used only when they are shorter than the sector itself.
            block = runs.size() < bytes->size() ? '\2' + runs : '\0' + *bytes;
        }
        // The length includes the encoding byte: a raw sector of 512 bytes is stored as 513.
        Put16(&body, unsigned(block.size()));
        body += block;
    };
    for (unsigned c = 0; c < g.cylinders; ++c)
        for (unsigned h = 0; h < g.heads; ++h) {
            const size_t track = body.size();
            // The count must include the two extra records written after the regular ones.
            body += char(g.sectors + (options.extraSectors ? 2 : 0));
            body += char(c);
            body += char(h);
            // Only the low byte of the checksum over the three bytes just written is kept.
            body += char(Crc(body, track, 3) & 0xFF);
            for (unsigned n : map) {
                const uint32_t k = sectors.Index(c, h, n);
                const std::string bytes = sectors.Bytes(k);
                const SectorMark* mark = sectors.Mark(k);
                uint8_t flags = 0;
                if (mark != nullptr) {
                    switch (*mark) {
                    case SectorMark::kUnavailable: flags = 0x20; break;
                    case SectorMark::kSkipped: flags = 0x10; break;
                    case SectorMark::kDeleted: flags = 0x04; break;
                    case SectorMark::kDataError: flags = 0x02; break;
                    case SectorMark::kDeletedDataError: flags = 0x06; break;
                    }
                }
                putSector(c, h, n, flags, flags & 0x30 ? nullptr : &bytes);
            }
            // The first record repeats a number already on the track but with junk data, so a
            // reader that let it replace the earlier one would return 0x5A bytes. The second has
            // the number 100 and a copy of the first sector's data.
            if (options.extraSectors) {
                const std::string junk(g.sectorSize, char(0x5A));
                const std::string first = sectors.Bytes(sectors.Index(c, h, map[0]));
                putSector(c, h, map[0], 0x01, &junk);
                putSector(c, h, 100, 0x40, &first);
            }
        }
    // Stands where a sector count would, and ends the track list.
    body += char(0xFF);
    // The header stays uncompressed in either form.
    return header + (options.advanced ? CompressAdvanced(body) : body);
}

// Greedy LZSS with adaptive Huffman codes for literals and match lengths.
std::string CompressAdvanced(const std::string& data) {
    using namespace lzss_huffman;
    AdaptiveCode code;
    std::string out;
    uint32_t buffer = 0, held = 0;
    // Appends the low n bits of value, highest first, and emits a byte whenever eight have
    // gathered.
    auto bits = [&](uint32_t value, uint32_t n) {
        for (uint32_t k = n; k-- > 0;) {
            buffer = buffer << 1 | (value >> k & 1);
            if (++held == 8) {
                out += char(buffer);
                buffer = held = 0;
            }
        }
    };
    // The path is collected from leaf to root but written from the root down, the way a decoder
    // walks it. The code is updated only afterwards, because a decoder can adapt only once it
    // knows the symbol.
    auto symbol = [&](uint32_t s) {
        std::vector<uint32_t> path;  // from the leaf up
        for (uint32_t k = code.LeafParent(s); k != AdaptiveCode::kRoot; k = code.Parent(k))
            path.push_back(k & 1);
        for (size_t i = path.size(); i-- > 0;) bits(path[i], 1);
        code.Update(s);
    };
    // The last place each three bytes were seen.
    std::vector<int64_t> last(1 << 16, -1);
    // Reads three bytes from i, so callers first check that a shortest match still fits. Different
    // triples can share a slot.
    auto hash = [&](size_t i) {
        return (uint32_t(uint8_t(data[i])) << 8 ^ uint32_t(uint8_t(data[i + 1])) << 4 ^
                uint32_t(uint8_t(data[i + 2]))) &
               0xFFFF;
    };
    size_t i = 0;
    while (i < data.size()) {
        size_t length = 0, from = 0;
        if (i + kShortestMatch <= data.size()) {
            const int64_t seen = last[hash(i)];
            if (seen >= 0 && i - size_t(seen) <= kWindow) {
                from = size_t(seen);
                // Comparing from the first byte weeds out hash collisions. The match may run past
                // i into the bytes it is producing, so a run of one byte matches at the place just
                // before it.
                while (length < kLongestMatch && i + length < data.size() &&
                       data[from + length] == data[i + length])
                    ++length;
            }
        }
        if (length < kShortestMatch) {
            symbol(uint8_t(data[i]));
            length = 1;
        } else {
            symbol(256 + uint32_t(length) - kShortestMatch);
            // Counts from 0 for the byte just before. A distance of 100 splits into upper part 1,
            // sent with its prefix code, and the low six bits 36, sent as they are.
            const uint32_t distance = uint32_t(i - from - 1);
            const PositionCode upper = PositionCodeOf(distance >> 6);
            bits(upper.bits, upper.length);
            bits(distance & 63, 6);
        }
        // Positions inside a match are recorded too, so later matches can start there; the newest
        // place replaces an older one.
        for (size_t k = 0; k < length; ++k)
            if (i + k + kShortestMatch <= data.size()) last[hash(i + k)] = int64_t(i + k);
        i += length;
    }
    // The last bits padded to a byte, and bytes after them: a reader may
    // fetch ahead and stop before the last bits when none follow.
    if (held > 0) bits(0, 8 - held);
    out.append(8, char(0));
    return out;
}

}  // namespace tavtest
