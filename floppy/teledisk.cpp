// Teledisk (.TD0) files: a header of 12 bytes ("TD", or "td" when the rest
// is compressed with LZSS and an adaptive Huffman code), an optional comment
// block, then each track as a header and its sectors, each sector a header
// and, unless it holds none, its data in one of three encodings: raw, a
// repeated two-byte pattern, or runs. A track that gives 255 sectors ends
// the image. The header, the comment and each track header carry a CRC.
#include "floppy/containers.h"
#include "floppy/lzss_huffman.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kHeaderCrc = 10;
constexpr uint8_t kCommentFollows = 0x80;  // in the stepping byte
constexpr size_t kCommentHeaderSize = 10;
constexpr uint8_t kLastTrack = 0xFF;
constexpr size_t kTrackHeaderSize = 4;
constexpr size_t kSectorHeaderSize = 6;
// Sector flags.
constexpr uint8_t kDuplicate = 0x01;  // a copy of a sector given before in the track
constexpr uint8_t kDataError = 0x02;
constexpr uint8_t kNoData = 0x30;  // skipped as free by DOS, or no data field: no data follows
constexpr uint8_t kNoId = 0x40;    // data without an ID field: no sector of the disk's
// Sector encodings.
constexpr uint8_t kRaw = 0, kPattern = 1, kRuns = 2;
// Past the header, what the tracks of a floppy can take: its bytes and
// headers for the most sectors it has.
constexpr size_t kLargestStream = kLargestContainer;

uint16_t Crc(const uint8_t* p, size_t n, uint16_t crc = 0) {
    while (n-- > 0) {
        crc ^= uint16_t(*p++ << 8);
        for (int k = 0; k < 8; ++k) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
    }
    return crc;
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::string Hex(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[v >> shift & 15];
    return s;
}

// Expands one sector's data block into `out`, `size` bytes (raw data is
// only checked); false when it is malformed or does not make exactly that
// many.
bool ExpandSector(uint8_t encoding, const uint8_t* p, size_t n, uint8_t* out, uint32_t size) {
    const uint8_t* end = p + n;
    uint32_t made = 0;
    switch (encoding) {
    case kRaw: return n == size;  // taken where it stands
    case kPattern:
        // Pairs of a count and a two-byte pattern.
        while (end - p >= 4) {
            const uint32_t count = Get16(p);
            if (count > (size - made) / 2) return false;
            for (uint32_t k = 0; k < count; ++k, made += 2) {
                out[made] = p[2];
                out[made + 1] = p[3];
            }
            p += 4;
        }
        return p == end && made == size;
    case kRuns:
        // 00, a length and that many bytes; or a length in two-byte
        // words, a repeat count and the block repeated.
        while (p < end) {
            if (end - p < 2) return false;
            const uint32_t length = p[0] == 0 ? p[1] : 2u * p[0];
            const uint32_t times = p[0] == 0 ? 1 : p[1];
            p += 2;
            if (uint32_t(end - p) < length || uint64_t(length) * times > size - made) return false;
            for (uint32_t k = 0; k < times; ++k, made += length) std::memcpy(out + made, p, length);
            p += length;
        }
        return made == size;
    default: return false;
    }
}

}  // namespace

bool DecodeTeledisk(const uint8_t* data, size_t size, const DecodeOptions& options,
                    SectorImage* image, std::string* error) {
    if (size < kHeaderSize ||
        !(std::memcmp(data, "TD", 2) == 0 || std::memcmp(data, "td", 2) == 0)) {
        *error = "no Teledisk header (\"TD\" or \"td\")";
        return false;
    }
    // A checksum that fails is said; salvage reads on all the same.
    auto check = [&](uint16_t computed, uint16_t stored, const std::string& what) {
        if (computed == stored) return true;
        const std::string why =
            what + " fails its checksum (CRC " + Hex(computed) + ", " + Hex(stored) + " written)";
        if (!options.salvage) {
            *error = why;
            return false;
        }
        if (options.note) options.note(why + "; read all the same, salvaging");
        return true;
    };
    if (!check(Crc(data, kHeaderCrc), Get16(data + kHeaderCrc), "the header")) return false;
    if (data[2] != 0) {
        *error = "a later volume of a Teledisk set (" + std::to_string(data[2]) + ")";
        return false;
    }
    const bool comment = data[7] & kCommentFollows;
    // The rest, expanded where it is compressed, never past what a floppy's
    // tracks take.
    lzss_huffman::Expanded expanded;
    const uint8_t* p = data + kHeaderSize;
    const uint8_t* end = data + size;
    if (data[0] == 't') {
        if (!lzss_huffman::Expand(p, size - kHeaderSize, kLargestStream, &expanded)) {
            *error = "its compressed data expands to more than a floppy holds";
            return false;
        }
        p = expanded.data();
        end = p + expanded.size;
    }
    const uint8_t* start = p;
    auto fail = [&](const std::string& why) {
        *error =
            "at byte " + std::to_string(p - start) + (data[0] == 't' ? " expanded, " : ", ") + why;
        return false;
    };
    if (comment) {
        if (size_t(end - p) < kCommentHeaderSize ||
            size_t(end - p) - kCommentHeaderSize < Get16(p + 2))
            return fail("the comment is cut short");
        const size_t length = kCommentHeaderSize + Get16(p + 2);
        if (!check(Crc(p + 2, length - 2), Get16(p), "the comment")) return false;
        p += length;
    }
    TrackGatherer tracks;
    std::vector<uint8_t> sector(128u << kLargestSectorSizeCode);
    for (;;) {
        if (p == end) return fail("the image ends before its last track");
        if (*p == kLastTrack) break;
        if (size_t(end - p) < kTrackHeaderSize) return fail("a track header is cut short");
        const uint8_t count = p[0], cylinder = p[1], head = p[2] & 0x7F;  // 80: single density
        if (!tracks.BeginTrack(cylinder, head, count, error)) return fail(*error);
        if (!check(Crc(p, 3) & 0xFF, p[3], tracks.Track() + "'s header")) return false;
        p += kTrackHeaderSize;
        for (unsigned s = 0; s < count; ++s) {
            if (size_t(end - p) < kSectorHeaderSize)
                return fail(tracks.Track() + ": a sector header is cut short");
            const uint8_t number = p[2], code = p[3], flags = p[4];
            p += kSectorHeaderSize;
            if (code > kLargestSectorSizeCode)
                return fail(tracks.Track() + ": sector " + std::to_string(number) +
                            " gives size code " + std::to_string(code));
            const uint32_t sectorSize = 128u << code;
            const uint8_t* block = nullptr;
            uint8_t encoding = kRaw;
            if (!(flags & kNoData)) {
                if (end - p < 3 || Get16(p) == 0 || size_t(end - p) - 2 < Get16(p))
                    return fail(tracks.Track() + ": the data of sector " + std::to_string(number) +
                                " is cut short");
                const size_t length = Get16(p) - 1u;
                encoding = p[2];
                block = p + 3;
                p += 3 + length;
                if (!ExpandSector(encoding, block, length, sector.data(), sectorSize))
                    return fail(tracks.Track() + ": the data of sector " + std::to_string(number) +
                                " (encoding " + std::to_string(encoding) + ") is not " +
                                std::to_string(sectorSize) + " bytes");
            }
            // A sector without an ID field is none of the disk's, a copy is
            // one there already: neither is placed, but each counts
            // against the track's sectors.
            if (flags & (kNoId | kDuplicate)) {
                if (!tracks.Skip(error)) return fail(*error);
                continue;
            }
            // Raw data is taken where it stands, the others as expanded.
            const bool readable = block != nullptr && !(flags & kDataError);
            const bool added = !readable ? tracks.AddSector(number, sectorSize, nullptr, error)
                               : encoding == kRaw
                                   ? tracks.AddSector(number, sectorSize, block, error)
                                   : tracks.AddCopy(number, sectorSize, sector.data(), error);
            if (!added) return fail(*error);
        }
    }
    return tracks.Finish(image, error);
}
