// ImageDisk (.IMD) files: a text header ended by 1A, then each track as a
// record of its mode, cylinder, head, sector count and size code, its
// sector numbering map (and the cylinder and head maps its head byte
// announces), then one record a sector: unavailable, its data, or one
// byte repeated, each of those with a deleted-data mark or a data error.
#include "floppy/containers.h"

#include <cstring>

namespace {

constexpr uint8_t kHeaderEnd = 0x1A;
constexpr unsigned kModes = 6;               // 500, 300 and 250 kbps, FM and MFM
constexpr uint8_t kCylinderMap = 0x80;       // in the head byte
constexpr uint8_t kHeadMap = 0x40;           // in the head byte
constexpr uint8_t kVariableSizes = 0xFF;     // as the size code: a table of sizes follows
constexpr uint8_t kLastSectorRecord = 0x08;  // 00 unavailable to 08
constexpr uint8_t kFirstWithError = 0x05;    // 05 to 08 were read with a data error

}  // namespace

bool DecodeImageDisk(const uint8_t* data, size_t size, SectorImage* image, std::string* error) {
    const uint8_t* end = data + size;
    const uint8_t* p = static_cast<const uint8_t*>(std::memchr(data, kHeaderEnd, size));
    if (size < 4 || std::memcmp(data, "IMD ", 4) != 0 || p == nullptr) {
        *error = "no ImageDisk header (\"IMD\", its comment ended by 1A)";
        return false;
    }
    ++p;
    TrackGatherer tracks;
    auto fail = [&](const std::string& why) {
        *error = "at byte " + std::to_string(p - data) + ", " + why;
        return false;
    };
    while (p < end) {
        if (end - p < 5) return fail("a track record is cut short");
        const uint8_t mode = p[0], cylinder = p[1], head = p[2], count = p[3], code = p[4];
        if (mode >= kModes) return fail("a track gives mode " + std::to_string(mode));
        if (!tracks.BeginTrack(cylinder, head & ~(kCylinderMap | kHeadMap), count, error))
            return fail(*error);
        if (code == kVariableSizes) return fail(tracks.Track() + " has sectors of several sizes");
        if (code > kLargestSectorSizeCode)
            return fail(tracks.Track() + " gives sector size code " + std::to_string(code));
        p += 5;
        const uint32_t sectorSize = 128u << code;
        const size_t maps = size_t(count) * (1 + !!(head & kCylinderMap) + !!(head & kHeadMap));
        if (size_t(end - p) < maps) return fail(tracks.Track() + ": its sector maps are cut short");
        // The cylinder and head maps give the numbers the sectors' ID fields
        // carry; the place of a sector is its track's.
        const uint8_t* numbers = p;
        p += maps;
        for (unsigned s = 0; s < count; ++s) {
            if (p == end) return fail(tracks.Track() + ": its sectors are cut short");
            const uint8_t type = *p++;
            if (type > kLastSectorRecord)
                return fail(tracks.Track() + ": a sector record of type " + std::to_string(type));
            const bool readable = type != 0 && type < kFirstWithError;
            // Odd types hold the sector's bytes, even ones one byte for all.
            const size_t length = type == 0 ? 0 : type % 2 == 1 ? sectorSize : 1;
            if (size_t(end - p) < length)
                return fail(tracks.Track() + ": sector " + std::to_string(numbers[s]) +
                            " is cut short");
            const bool added = !readable ? tracks.AddSector(numbers[s], sectorSize, nullptr, error)
                               : length == 1 ? tracks.AddFilled(numbers[s], sectorSize, *p, error)
                                             : tracks.AddSector(numbers[s], sectorSize, p, error);
            if (!added) return fail(*error);
            p += length;
        }
    }
    return tracks.Finish(image, error);
}
