// Volume files read through a buffer, as both hosts of the package library
// read them. A package is read as many small records, and a system call for
// each would cost more than the records' bytes; the library passes over the
// data it does not want by moving past it, and a move is no system call here.
// The host supplies the one call that reads, at a file position given, so
// that the buffer's own position is the file's.
#ifndef TAV_PLATFORM_READ_BUFFER_H
#define TAV_PLATFORM_READ_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class BufferedReads {
public:
    // A file as the host knows it: the package library's file handle.
    using File = intptr_t;
    // The origins of a move: from the start, or from the position.
    static constexpr int kFromStart = 0, kFromHere = 1;

    // One system call: at most `count` bytes of the file from position `at`;
    // how many were read (0 at the end of the file), or -1 on failure.
    using ReadAtFn = std::function<int32_t(File file, char* out, uint32_t count, int64_t at)>;

    explicit BufferedReads(ReadAtFn readAt) : readAt_(std::move(readAt)) {}

    // A file just opened for reading is read through a buffer of its own,
    // from its start, until it is dropped (when it is closed).
    void Add(File file);
    void Drop(File file) { buffers_.erase(file); }
    bool Holds(File file) const { return buffers_.count(file) != 0; }

    // As a host's Read and Seek of a file held: all of count that the file
    // holds from its position (or -1 when nothing could be read); the new
    // position (or -1, with the system's reason, for one before the start).
    int32_t Read(File file, void* out, uint32_t count);
    int64_t Seek(File file, int64_t offset, int origin);

private:
    struct Buffer {
        std::vector<char> bytes;
        int64_t start = 0;  // file position of bytes[0]
        size_t used = 0, length = 0;
        size_t refill = 0;  // bytes the next refill reads; 0: the whole buffer
    };
    // Reads all of count that the file holds from `at`, call after call; -1
    // when nothing could be read.
    int32_t ReadFully(File file, char* out, uint32_t count, int64_t at);

    ReadAtFn readAt_;
    std::map<File, Buffer> buffers_;
};

#endif  // TAV_PLATFORM_READ_BUFFER_H
