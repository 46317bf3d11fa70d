// The write-behind ring on its own: whatever write fails (a slot the thread
// writes, or the last part slot the caller writes), or falls short, the file
// ends with every byte once and in order after a Retry, or with exactly the
// bytes before the failure after a cancel; and the ring serves the next file
// after either, also when the next file's first slots are handed over
// before the last ones of this file are written (End, then Written): only
// this file's failures are asked about then.
#include "engine/pipeline.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

constexpr size_t kSlot = 64 * 1024;  // the ring's slot size

// The faults, by the write calls of the whole run (counted from 0; each
// slot takes one call while nothing fails): call `at` takes only `taken`
// bytes when that is not 0, and then `times` calls fail as a full disk does.
struct Fault {
    long at = -1;
    size_t taken = 0;
    int times = 1;
};

// The files, by descriptor. The thread may write while the test heals it.
class Disk {
public:
    explicit Disk(Fault fault) : fault_(fault) {}
    long Write(int fd, const char* data, size_t length) {
        const std::lock_guard<std::mutex> lock(mutex_);
        long call = calls_++;
        if (fault_.at >= 0 && call >= fault_.at) {
            if (fault_.taken > 0) {
                if (call == fault_.at) length = std::min(length, fault_.taken);
                --call;
            }
            if (call >= fault_.at && call < fault_.at + fault_.times) {
                errno = ENOSPC;
                return -1;
            }
        }
        files_[fd].append(data, length);
        return long(length);
    }
    std::string File(int fd) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return files_[fd];
    }
    // Room is made: no write fails from now on.
    void Heal() {
        const std::lock_guard<std::mutex> lock(mutex_);
        fault_.at = -1;
    }

private:
    std::mutex mutex_;
    Fault fault_;
    long calls_ = 0;
    std::map<int, std::string> files_;
};

std::string Data(size_t length, unsigned seed) {
    std::string data(length, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : data) c = char((x = x * 1103515245u + 12345u) >> 24);
    return data;
}

struct Case {
    const char* name;
    Fault fault;
    bool retry;      // the answer to each Retry question
    bool ok;         // what the file's writing gives
    int asked;       // Retry questions
    size_t kept;     // with a cancel: the bytes the file keeps
    int askedEnded;  // Retry questions when the file's end is handed over (End)
};

// 40 full slots and a part one: the ring (16 slots) goes round twice.
constexpr size_t kLength = 40 * kSlot + 1234;

// A slot handed over whose write fails is written again before anyone is
// asked: Retry is asked from the second failure on. The last part slot the
// caller writes itself, and asks at once; handed over by End, it is a slot
// as the others.
const Case kCases[] = {
    {"NoFault", {}, true, true, 0, kLength, 0},
    {"FirstSlotFailsOnce", {0, 0, 1}, true, true, 0, kLength, 0},
    {"SlotKFailsOnce", {21, 0, 1}, true, true, 0, kLength, 0},
    {"SlotKFailsTwiceAndIsRetried", {21, 0, 2}, true, true, 1, kLength, 1},
    {"SlotKFailsFourTimesAndIsRetried", {21, 0, 4}, true, true, 3, kLength, 3},
    {"ShortWriteThenFailuresAreRetried", {21, 1000, 2}, true, true, 1, kLength, 1},
    {"LastPartSlotFailsAndIsRetried", {40, 0, 1}, true, true, 1, kLength, 0},
    {"LastPartSlotFailsTwiceAndIsRetried", {40, 0, 2}, true, true, 2, kLength, 1},
    // The disk stays full.
    {"SlotKFailsAndIsCancelled", {21, 0, 1000}, false, false, 1, 21 * kSlot, 1},
    {"ShortWriteThenFailuresAreCancelled", {21, 1000, 1000}, false, false, 1, 21 * kSlot + 1000, 1},
    {"LastPartSlotFailsAndIsCancelled", {40, 0, 1000}, false, false, 1, 40 * kSlot, 1},
    // Cancelled, and then the disk has room: abandoning the file writes the
    // slots handed over (the caller learnt of the failure with the ring full,
    // 16 slots on) once each, the one the failed Write was filling too.
    {"SlotKFailsTwiceIsCancelledAndTheRestFits", {21, 0, 2}, false, false, 1, 37 * kSlot, 1},
};

// Whether the file's end is handed over (End) and the next file's first
// bytes given, while the ring does not wait, before the file is waited for
// (Written), as extract and the unpack driver do.
enum class Overlap { kNone, kGiven };

const char* OverlapName(Overlap overlap) { return overlap == Overlap::kNone ? "" : "_Given"; }

class WriteBehindTest : public ::testing::TestWithParam<std::tuple<Case, Overlap>> {};

TEST_P(WriteBehindTest, EveryByteOnceAndInOrderOrTheBytesBeforeTheFailure) {
    const Case& k = std::get<0>(GetParam());
    const Overlap overlap = std::get<1>(GetParam());
    const bool ended = overlap != Overlap::kNone;
    Disk disk(k.fault);
    HelperThreads helpers(1);
    WriteBehind writer(helpers, [&disk](int fd, const char* data, size_t length) {
        return disk.Write(fd, data, length);
    });
    int asked = 0;
    const WriteBehind::Retry retry = [&] {
        ++asked;
        return k.retry;
    };

    const std::string data = Data(kLength, 1);
    writer.Begin(3);
    bool ok = true;
    // In pieces that do not fit the slots.
    for (size_t at = 0; ok && at < data.size(); at += 10000)
        ok = writer.Write(data.data() + at, std::min<size_t>(10000, data.size() - at), retry);
    const std::string next = Data(3 * kSlot + 7, 2);
    const bool overlapped = ok && ended;  // the next file's first bytes are given already
    size_t given = 0;                     // of the next file
    if (overlapped) {
        writer.End();
        writer.Begin(4);
        // Given up to two slots and more, while the ring does not wait:
        // else the caller waits for this file first.
        const size_t piece = 10000;
        while (given < 2 * kSlot && !writer.Waits(piece)) {
            EXPECT_TRUE(writer.Write(next.data() + given, piece, retry));
            given += piece;
        }
        ok = writer.Written(retry);
    } else {
        // After a Write that failed, the file is abandoned as the program
        // does: what is left is tried once more, and nobody is asked.
        ok = ok ? writer.Finish(retry) : (writer.Finish([] { return false; }), false);
    }
    EXPECT_EQ(k.ok, ok);
    EXPECT_EQ(ended ? k.askedEnded : k.asked, asked);
    EXPECT_EQ(k.kept, disk.File(3).size());
    EXPECT_TRUE(data.compare(0, k.kept, disk.File(3)) == 0);

    // The next file is written whole, whatever became of this one.
    disk.Heal();
    if (!overlapped) writer.Begin(4);
    EXPECT_TRUE(writer.Write(next.data() + given, next.size() - given, retry));
    EXPECT_TRUE(writer.Finish(retry));
    EXPECT_TRUE(next == disk.File(4));
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteBehindTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Overlap::kNone, Overlap::kGiven)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    OverlapName(std::get<1>(info.param));
                         });

}  // namespace
