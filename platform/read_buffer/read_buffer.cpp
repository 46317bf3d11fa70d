#include "platform/read_buffer/read_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr size_t kBufferSize = 65536;
// What the refill after a move away from the buffered bytes reads. The
// library moves past the data of a chunk it does not want and then reads
// the records that follow: data end, chunk header, data start and piece
// (108 bytes; 160 where one entry ends and the next begins), which
// kRecordsAfterMove holds. The chunks of one file are much alike in
// length, so after a move past a short one the refill reads the next chunk
// through as well, its records and data and the records after it: copying
// a few KB costs about what the system call that would otherwise read
// those records costs. A larger refill would make fewer reads but move
// the data of every chunk passed over as well, and takes longer
// (bench/README.md has the figures).
constexpr size_t kRecordsAfterMove = 256;
constexpr size_t kReadThroughBelow = 4096;

}  // namespace

void BufferedReads::Add(File file) {
    Buffer& b = buffers_[file];
    b = Buffer();
    b.bytes.resize(kBufferSize);
}

int32_t BufferedReads::ReadFully(File file, char* out, uint32_t count, int64_t at) {
    uint32_t done = 0;
    while (done < count) {
        const int32_t n = readAt_(file, out + done, count - done, at + done);
        if (n < 0) return done > 0 ? int32_t(done) : -1;
        if (n == 0) break;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int32_t BufferedReads::Read(File file, void* buffer, uint32_t count) {
    Buffer& b = buffers_.at(file);
    char* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (b.used == b.length) {
            // Large reads go straight to the caller; small ones refill.
            b.start += int64_t(b.length);
            b.used = b.length = 0;
            if (count - done >= b.bytes.size()) {
                const int32_t n = ReadFully(file, out + done, count - done, b.start);
                if (n < 0) return done > 0 ? int32_t(done) : -1;
                b.start += n;
                return int32_t(done + uint32_t(n));
            }
            const size_t refill = b.refill != 0 ? b.refill : b.bytes.size();
            b.refill = 0;
            const int32_t n = ReadFully(file, b.bytes.data(), uint32_t(refill), b.start);
            if (n < 0) return done > 0 ? int32_t(done) : -1;
            if (n == 0) break;
            b.length = size_t(n);
        }
        const size_t n = std::min<size_t>(count - done, b.length - b.used);
        std::memcpy(out + done, b.bytes.data() + b.used, n);
        b.used += n;
        done += uint32_t(n);
    }
    return int32_t(done);
}

int64_t BufferedReads::Seek(File file, int64_t offset, int origin) {
    Buffer& b = buffers_.at(file);
    const int64_t here = b.start + int64_t(b.used);
    const int64_t target = (origin == kFromHere ? here : 0) + offset;
    if (target < 0) {
        // The system's word for it, as its own seek gives; not whatever
        // reason an earlier call left.
#ifdef _WIN32
        SetLastError(ERROR_NEGATIVE_SEEK);
#else
        errno = EINVAL;
#endif
        return -1;
    }
    // A move within the buffered bytes (such as stepping back over a record
    // just read) stays in the buffer; any other drops them.
    if (target >= b.start && target <= b.start + int64_t(b.length)) {
        b.used = size_t(target - b.start);
        return target;
    }
    const int64_t passed = target - here;
    b.start = target;
    b.used = b.length = 0;
    b.refill = passed > 0 && passed < int64_t(kReadThroughBelow)
                   ? size_t(passed) + 2 * kRecordsAfterMove
                   : kRecordsAfterMove;
    return target;
}
