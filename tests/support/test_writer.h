// A package writer for tests only. It shares no code with the library's
// creation: it lays the records out itself and implodes with StormLib, so the
// reader is checked against a second, independent making of the format. It can
// spread a chunk over several pieces and cut volumes anywhere, leaving a
// fragment of a record at a volume's end, as a writer on a full disk does.
#ifndef TAV_TESTS_SUPPORT_TEST_WRITER_H
#define TAV_TESTS_SUPPORT_TEST_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavtest {

using Bytes = std::vector<uint8_t>;

// StormLib's implode (binary literals, 4096-byte dictionary) and explode.
Bytes StormImplode(const Bytes& data);
Bytes StormExplode(const Bytes& stream, size_t expectedLength);

struct WriterOptions {
    uint32_t signature1 = 1992;
    uint32_t signature2 = 0;
    uint32_t timeStamp = 0x12345678;
    Bytes headerBlock;
    uint32_t chunkSize = 16384;
    // Stored bytes of a chunk are cut into pieces of at most this many.
    uint32_t pieceSize = 0xFFFFFFFF;
    // Bytes per volume file; 0: one volume holds everything.
    uint32_t volumeSize = 0;
    // The first volume's size, when it differs (0: volumeSize).
    uint32_t firstVolumeSize = 0;
    // At a volume's end, write the part of a record that fits (true), or
    // leave the rest of the volume empty (false).
    bool recordFragments = true;
};

class TestWriter {
public:
    explicit TestWriter(WriterOptions options = {});

    // One entry, cut into chunks of options.chunkSize. A compressed chunk
    // whose implode stream is longer than the chunk size is stored, with
    // flag bit 0 set.
    void AddEntry(uint32_t entryId, bool compressed, const Bytes& data);
    // Raw pieces of the stream, for packages that are wrong on purpose.
    void AddRecord(const Bytes& record);
    void AddPiece(const Bytes& stored);

    // The volume files, in order of their volume numbers.
    std::vector<Bytes> Volumes() const;

    static Bytes Record(uint16_t type, uint32_t w6, uint32_t dw8, uint32_t dw16, uint16_t w20,
                        uint32_t size);

private:
    struct Item {
        bool piece;  // piece bytes (with their record) rather than one record
        Bytes bytes;
    };
    WriterOptions options_;
    std::vector<Item> items_;
};

// Where the n-th record (from 0) of the type for the entry stands in the
// volumes, as the writer lays records out: a volume index and an offset;
// false when there is none.
bool FindRecord(const std::vector<Bytes>& volumes, uint16_t type, uint32_t entryId, int n,
                size_t* volume, size_t* offset);

// A file list (entry 1) for the given files.
struct ListedFile {
    const char* name;
    uint16_t date, time;
    uint32_t size;
};
Bytes MakeFileList(const std::vector<ListedFile>& files);

}  // namespace tavtest

#endif  // TAV_TESTS_SUPPORT_TEST_WRITER_H
