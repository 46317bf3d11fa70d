// The buffered reading that both hosts share, over a file in memory whose
// reads come in pieces and fail once where a case says, as a bad sector
// does before a Retry gets past it. A read that failed leaves the position
// where it was, so that the Retry reads the same bytes.
#include "platform/read_buffer/read_buffer.h"
#include "tests/package/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace tavtest {
namespace {

struct FailOnceCase {
    const char* what;
    int64_t badAt;  // the file position whose first read fails
    int32_t move;   // before the read, from the start
    uint32_t read;
};

TEST(BufferedReadsTest, AFailedReadLeavesThePositionForTheRetry) {
    const Bytes bytes = NoiseBytes(200000);
    const FailOnceCase cases[] = {
        {"a record's refill", 1000, 990, 28},
        {"the refill after a move", 70100, 70000, 28},
        {"a read longer than the buffer", 150000, 100000, 90000},
        {"a read that ends the file", 199990, 199980, 100},
    };
    for (const FailOnceCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool failed = false;
        // At most 1000 bytes a call, as a pipe or a slow device gives them.
        BufferedReads reads([&](PkgFile, char* out, uint32_t count, int64_t at) -> int32_t {
            const int64_t n = std::min<int64_t>({count, 1000, int64_t(bytes.size()) - at});
            if (n <= 0) return 0;
            if (!failed && at <= c.badAt && c.badAt < at + n) {
                failed = true;
                return -1;
            }
            std::copy_n(bytes.begin() + at, n, out);
            return int32_t(n);
        });
        const PkgFile file = 7;
        reads.Add(file);
        ASSERT_EQ(c.move, reads.Seek(file, c.move, PKG_SEEK_SET));
        std::vector<uint8_t> got(c.read);
        // The bytes before the bad one come, or nothing; then the Retry.
        int32_t n = reads.Read(file, got.data(), c.read);
        EXPECT_TRUE(failed);
        if (n == -1) n = 0;
        EXPECT_EQ(c.move + n, reads.Seek(file, 0, PKG_SEEK_CUR));
        const int32_t rest = reads.Read(file, got.data() + n, c.read - uint32_t(n));
        const int32_t expected = int32_t(std::min<int64_t>(c.read, int64_t(bytes.size()) - c.move));
        ASSERT_EQ(expected, n + rest);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + expected, bytes.begin() + c.move));
        reads.Drop(file);
        EXPECT_FALSE(reads.Holds(file));
    }
}

// Positions are 64 bits: a volume on a hard disk may pass 2 and 4 GiB. A
// move before the start fails with the system's word for it, not with the
// reason an earlier call left.
TEST(BufferedReadsTest, PositionsPassTwoAndFourGiBAndNoneComesBeforeTheStart) {
    // Each byte of the file is its position's low byte.
    BufferedReads reads([](PkgFile, char* out, uint32_t count, int64_t at) -> int32_t {
        for (uint32_t i = 0; i < count; ++i) out[i] = char(at + i);
        return int32_t(count);
    });
    const PkgFile file = 7;
    reads.Add(file);
    const int64_t kGiB = int64_t(1) << 30;
    struct Move {
        int64_t offset;
        int origin;
        int64_t at;
    } moves[] = {
        {2 * kGiB - 5, PKG_SEEK_SET, 2 * kGiB - 5}, {70000, PKG_SEEK_CUR, 2 * kGiB + 69998},
        {4 * kGiB + 3, PKG_SEEK_SET, 4 * kGiB + 3}, {-10, PKG_SEEK_CUR, 4 * kGiB - 4},
        {6 * kGiB + 1, PKG_SEEK_SET, 6 * kGiB + 1},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.at);
        ASSERT_EQ(m.at, reads.Seek(file, m.offset, m.origin));
        char got[3];
        ASSERT_EQ(3, reads.Read(file, got, 3));
        EXPECT_EQ(char(m.at + 2), got[2]);
        EXPECT_EQ(m.at + 3, reads.Seek(file, 0, PKG_SEEK_CUR));
    }
    errno = ENOTTY;
    EXPECT_EQ(-1, reads.Seek(file, -1, PKG_SEEK_SET));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(6 * kGiB + 4, reads.Seek(file, 0, PKG_SEEK_CUR));
}

}  // namespace
}  // namespace tavtest
