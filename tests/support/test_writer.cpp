/*
 * Builds package volumes in memory for tests from a queue of records and piece bytes. AddEntry
 * turns data into a header record, a group of records for each chunk and a closing record; Volumes
 * walks the queue later and only then decides where one volume ends and the next begins.
 * FindRecord searches finished volumes for bytes built by the same Record that wrote them, and
 * MakeFileList makes data that can be passed to AddEntry.
 */
#include "tests/support/test_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/reference_codecs.h"

namespace tavtest {
namespace {

// Low byte first; bits above the low 16 are dropped, and b must already reach at + 1.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

}  // namespace

Bytes StormImplode(const Bytes& data) {
    std::vector<char> work(reference::kWorkSize);
    std::string out;
    if (reference::stormImplode(std::string(data.begin(), data.end()), 0, 4096, &out, work) != 0)
        throw std::runtime_error("StormLib implode failed");
    return Bytes(out.begin(), out.end());
}

Bytes StormExplode(const Bytes& stream, size_t expectedLength) {
    std::vector<char> work(reference::kWorkSize);
    std::string out;
    // A stream that expands without error but to another length counts as a failure too.
    if (reference::stormExplode(std::string(stream.begin(), stream.end()), &out, work) != 0 ||
        out.size() != expectedLength)
        throw std::runtime_error("StormLib explode failed");
    return Bytes(out.begin(), out.end());
}

TestWriter::TestWriter(WriterOptions options) : options_(std::move(options)) {}

Bytes TestWriter::Record(uint16_t type, uint32_t w6, uint32_t dw8, uint32_t dw16, uint16_t w20,
                         uint32_t size) {
    Bytes r(size, 0);
    Put32(r, 0, size);
    Put16(r, 4, type);
    Put16(r, 6, w6);
    Put32(r, 8, dw8);
    Put32(r, 16, dw16);
    // The word fills bytes 20 and 21, so a record needs at least 22 bytes to hold it.
    if (size > 21) Put16(r, 20, w20);
    return r;
}

void TestWriter::AddRecord(const Bytes& record) { items_.push_back(Item{false, record}); }
// Queued without a record of its own, because Volumes writes one for each part it cuts the bytes
// into.
void TestWriter::AddPiece(const Bytes& stored) { items_.push_back(Item{true, stored}); }

void TestWriter::AddEntry(uint32_t entryId, bool compressed, const Bytes& data) {
    Bytes header = Record(2, 0, entryId, 0, 0, 28);
    // These two words overwrite the zero dw16 that Record put at bytes 16 to 19.
    Put16(header, 16, compressed ? 1 : 0);
    Put16(header, 18, options_.chunkSize);
    AddRecord(header);
    // 40000 bytes in chunks of 16384 give 16384, 16384 and 7232; empty data gives no chunk, just
    // the header and closing records.
    for (size_t at = 0; at < data.size(); at += options_.chunkSize) {
        const Bytes chunk(data.begin() + at,
                          data.begin() + std::min<size_t>(data.size(), at + options_.chunkSize));
        Bytes stored = chunk;
        uint16_t flags = 0;
        if (compressed) {
            Bytes imploded = StormImplode(chunk);
            // A stream exactly as long as the chunk size is still kept imploded, with flags 0.
            if (imploded.size() > options_.chunkSize)
                flags = 1;
            else
                stored = std::move(imploded);
        }
        AddRecord(Record(3, 0, entryId, uint32_t(stored.size()), flags, 24));
        AddRecord(Record(5, 0, 0, uint32_t(stored.size()), 0, 28));
        for (size_t p = 0; p < stored.size(); p += options_.pieceSize)
            AddPiece(
                Bytes(stored.begin() + p,
                      stored.begin() + std::min<size_t>(stored.size(), p + options_.pieceSize)));
        AddRecord(Record(7, 0, 0, 0, 0, 28));
    }
    AddRecord(Record(4, 0, entryId, 0, 0, 24));
}

std::vector<Bytes> TestWriter::Volumes() const {
    std::vector<Bytes> volumes;
    size_t limit = options_.firstVolumeSize ? options_.firstVolumeSize
                   : options_.volumeSize    ? options_.volumeSize
                                            : SIZE_MAX;
    auto startVolume = [&] {
        // From the second volume on, firstVolumeSize no longer counts; room() sees the new limit
        // because both lambdas share it.
        if (!volumes.empty()) limit = options_.volumeSize ? options_.volumeSize : SIZE_MAX;
        Bytes v(26, 0);
        Put16(v, 0, 1);
        Put32(v, 2, options_.signature1);
        Put32(v, 6, options_.signature2);
        // Taken before the push_back below, so volume numbers start at 0.
        Put16(v, 10, uint32_t(volumes.size()));
        Put16(v, 12, uint32_t(options_.headerBlock.size()));
        Put32(v, 14, options_.timeStamp);
        v.insert(v.end(), options_.headerBlock.begin(), options_.headerBlock.end());
        if (!volumes.empty() && v.size() + 28 > limit)
            throw std::runtime_error("volume too small for its header and a record");
        volumes.push_back(v);
    };
    auto room = [&] { return limit - volumes.back().size(); };
    // A whole record, or its fragment and then the whole record on the next volume.
    auto putRecord = [&](const Bytes& r) {
        if (r.size() > room()) {
            if (options_.recordFragments)
                volumes.back().insert(volumes.back().end(), r.begin(), r.begin() + room());
            startVolume();
        }
        volumes.back().insert(volumes.back().end(), r.begin(), r.end());
    };

    startVolume();
    for (const Item& item : items_) {
        if (!item.piece) {
            putRecord(item.bytes);
            continue;
        }
        // A piece's bytes never cross a volume: what does not fit goes into
        // a new piece on the next volume.
        size_t at = 0;
        // The body runs at least once, so an empty piece still gets a record, with length 0.
        do {
            if (room() <= 28) {
                // No byte would follow a piece record here: leave what of a
                // record fits, as a full disk does, and go on on the next.
                const Bytes r = Record(6, 0, 0, 0, 0, 28);
                if (options_.recordFragments)
                    volumes.back().insert(volumes.back().end(), r.begin(), r.begin() + room());
                startVolume();
            }
            // With 100 bytes of room and a 200-byte piece, n is 72 and the other 128 bytes go on
            // to the next volume. The record and its n bytes fit together, so putRecord starts no
            // volume between them.
            const size_t n = std::min(item.bytes.size() - at, room() - 28);
            putRecord(Record(6, 0, 0, uint32_t(n), 0, 28));
            volumes.back().insert(volumes.back().end(), item.bytes.begin() + at,
                                  item.bytes.begin() + at + n);
            at += n;
        } while (at < item.bytes.size());
    }
    return volumes;
}

// The size is part of the 12 bytes compared, so only types written with 24 bytes, or type 2 with
// 28, can be found. The outputs stay untouched when the result is false.
bool FindRecord(const std::vector<Bytes>& volumes, uint16_t type, uint32_t entryId, int n,
                size_t* volume, size_t* offset) {
    // Its size, type, reserved word and entry id.
    const Bytes r = TestWriter::Record(type, 0, entryId, 0, 0, type == 2 ? 28 : 24);
    for (size_t v = 0; v < volumes.size(); ++v) {
        for (auto at = volumes[v].begin(); (at = std::search(at, volumes[v].end(), r.begin(),
                                                             r.begin() + 12)) != volumes[v].end();
             ++at) {
            // n counts down across all volumes, not afresh in each.
            if (n-- > 0) continue;
            *volume = v;
            *offset = size_t(at - volumes[v].begin());
            return true;
        }
    }
    return false;
}

Bytes MakeFileList(const std::vector<ListedFile>& files) {
    // The fields of file i lie 18 to 39 bytes past 28 * i, so two files take 68 bytes and the
    // second's size fills the last four.
    Bytes list(12 + 28 * files.size(), 0);
    Put16(list, 4, uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t at = 28 * i;
        // Shorter names are padded with zeros; one of 13 or more characters is cut, and the zero
        // byte at + 31 still ends it.
        std::strncpy(reinterpret_cast<char*>(&list[at + 18]), files[i].name, 13);
        Put16(list, at + 32, files[i].date);
        Put16(list, at + 34, files[i].time);
        Put32(list, at + 36, files[i].size);
    }
    return list;
}

}  // namespace tavtest
