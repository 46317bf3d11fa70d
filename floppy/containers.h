// What the decoders of ImageDisk and Teledisk files share: the sectors they
// find, track after track, gathered into the raw image (floppy.h).
#ifndef TAV_FLOPPY_CONTAINERS_H
#define TAV_FLOPPY_CONTAINERS_H

#include "floppy/floppy.h"

#include <cstdint>
#include <string>
#include <vector>

// The tracks of a container as they are read. Every count is checked as it
// comes: a track is placed once, within a floppy's cylinders and heads; a
// sector number is used once in its track (a map that comes back to a
// number is an error); the sectors a track has and the bytes kept stay
// within what a floppy holds. The raw image is laid out from the cylinders,
// heads and sector numbers found, and every sector that no track gave, or
// that was given unreadable, stays so.
class TrackGatherer {
public:
    // Begins the track of `cylinder` and `head` that gives `sectors`
    // sectors; false with *error when it may not be one.
    bool BeginTrack(unsigned cylinder, unsigned head, unsigned sectors, std::string* error);
    // A sector of the track begun, its `size` bytes (a power of two from
    // 128) at `data`, which stay there until Finish; or unreadable where
    // `data` is null.
    bool AddSector(unsigned number, uint32_t size, const uint8_t* data, std::string* error);
    // The same with its bytes copied, or with one byte throughout.
    bool AddCopy(unsigned number, uint32_t size, const uint8_t* data, std::string* error);
    bool AddFilled(unsigned number, uint32_t size, uint8_t fill, std::string* error);
    // A sector of the track that is not placed (a copy of one, or data
    // without a sector's ID), counted among the sectors it gives.
    bool Skip(std::string* error);
    // The raw image; false when no sector was found, or the sectors differ
    // in size, or their numbers span more than a track holds.
    bool Finish(SectorImage* image, std::string* error);

    // "track 3.1" (cylinder 3, head 1), for the messages of the track begun.
    std::string Track() const;

private:
    bool Add(unsigned number, uint32_t size, std::string* error);

    struct Sector {
        uint8_t cylinder, head, number;
        enum class Bytes : uint8_t { kNone, kThere, kHeld, kFill } bytes;
        uint8_t fill;
        const uint8_t* there;
        uint32_t held;  // where in held_
    };
    void Place(unsigned number, Sector::Bytes bytes, const uint8_t* there, uint8_t fill);
    std::vector<Sector> sectors_;
    std::vector<uint8_t> held_;  // the sectors copied
    uint64_t bytes_ = 0;         // of every readable sector
    std::vector<uint8_t> tracksSeen_ = std::vector<uint8_t>(kFloppyCylinders * kFloppyHeads, 0);
    uint8_t numbersSeen_[256] = {};
    unsigned cylinder_ = 0, head_ = 0, left_ = 0;
    uint32_t sectorSize_ = 0;
};

// The decoders: each the bytes of a whole file.
bool DecodeImageDisk(const uint8_t* data, size_t size, SectorImage* image, std::string* error);
bool DecodeTeledisk(const uint8_t* data, size_t size, const DecodeOptions& options,
                    SectorImage* image, std::string* error);

#endif  // TAV_FLOPPY_CONTAINERS_H
