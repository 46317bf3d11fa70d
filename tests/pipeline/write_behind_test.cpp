// The write-behind ring on its own: whatever write fails (a slot the thread
// writes, or the last part slot the caller writes), or falls short, the file
// ends with every byte once and in order after a Retry, or with exactly the
// bytes before the failure after a cancel; and the ring serves the next file
// after either.
#include "platform/pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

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

// The files, by descriptor.
class Disk {
public:
    explicit Disk(Fault fault) : fault_(fault) {}
    long Write(int fd, const char* data, size_t length) {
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
    const std::string& File(int fd) { return files_[fd]; }
    // The system's write of a writer on this disk.
    WriteBehind::SystemWrite Writes() {
        return [this](int fd, const char* data, size_t length) { return Write(fd, data, length); };
    }
    // Room is made: no write fails from now on.
    void Heal() { fault_.at = -1; }

private:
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
    bool retry;          // the answer to each Retry question
    bool ok;             // what the file's writing gives
    int asked;           // Retry questions
    size_t kept;         // with a cancel: the bytes the file keeps
};

// 40 full slots and a part one: the ring (16 slots) goes round twice.
constexpr size_t kLength = 40 * kSlot + 1234;

// A slot handed over whose write fails is written again before anyone is
// asked: Retry is asked from the second failure on. The last part slot the
// caller writes itself, and asks at once.
const Case kCases[] = {
    {"NoFault", {}, true, true, 0, kLength},
    {"FirstSlotFailsOnce", {0, 0, 1}, true, true, 0, kLength},
    {"SlotKFailsOnce", {21, 0, 1}, true, true, 0, kLength},
    {"SlotKFailsTwiceAndIsRetried", {21, 0, 2}, true, true, 1, kLength},
    {"SlotKFailsFourTimesAndIsRetried", {21, 0, 4}, true, true, 3, kLength},
    {"ShortWriteThenFailuresAreRetried", {21, 1000, 2}, true, true, 1, kLength},
    {"LastPartSlotFailsAndIsRetried", {40, 0, 1}, true, true, 1, kLength},
    // The disk stays full.
    {"SlotKFailsAndIsCancelled", {21, 0, 1000}, false, false, 1, 21 * kSlot},
    {"ShortWriteThenFailuresAreCancelled", {21, 1000, 1000}, false, false, 1, 21 * kSlot + 1000},
    {"LastPartSlotFailsAndIsCancelled", {40, 0, 1000}, false, false, 1, 40 * kSlot},
    // Cancelled, and then the disk has room: abandoning the file writes the
    // slots handed over (the caller learnt of the failure with the ring full,
    // 16 slots on) once each, the one the failed Write was filling too.
    {"SlotKFailsTwiceIsCancelledAndTheRestFits", {21, 0, 2}, false, false, 1, 37 * kSlot},
};

class WriteBehindTest : public ::testing::TestWithParam<Case> {};

TEST_P(WriteBehindTest, EveryByteOnceAndInOrderOrTheBytesBeforeTheFailure) {
    const Case& k = GetParam();
    Disk disk(k.fault);
    WriteBehind writer(disk.Writes());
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
    // After a Write that failed, the file is abandoned as the program does:
    // what is left is tried once more, and nobody is asked.
    ok = ok ? writer.Finish(retry) : (writer.Finish([] { return false; }), false);
    EXPECT_EQ(k.ok, ok);
    EXPECT_EQ(k.asked, asked);
    EXPECT_EQ(k.kept, disk.File(3).size());
    EXPECT_TRUE(data.compare(0, k.kept, disk.File(3)) == 0);

    // The next file is written whole, whatever became of this one.
    disk.Heal();
    const std::string next = Data(3 * kSlot + 7, 2);
    writer.Begin(4);
    EXPECT_TRUE(writer.Write(next.data(), next.size(), retry));
    EXPECT_TRUE(writer.Finish(retry));
    EXPECT_TRUE(next == disk.File(4));
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteBehindTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file released is written behind the next one, each byte to its own
// file. A failure of its last slot is asked about while the next file is
// written, naming the released file; given up, it drops the next file's
// bytes too, and the released file's mark is never reached.
struct ReleaseCase {
    const char* name;
    Fault fault;  // calls 0 and 1 are the released file's full slots, 2 its part one
    bool retry;
    bool ok;
    int asked;
};
const ReleaseCase kReleaseCases[] = {
    {"NoFault", {}, true, true, 0},
    {"ItsLastSlotFailsAndIsRetried", {2, 0, 2}, true, true, 1},
    {"ItsLastSlotFailsAndIsCancelled", {2, 0, 1000}, false, false, 1},
};

class WriteBehindReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(WriteBehindReleaseTest, TheReleasedFileIsWrittenBehindTheNext) {
    const ReleaseCase& k = GetParam();
    Disk disk(k.fault);
    WriteBehind writer(disk.Writes());
    int asked = 0;
    int named = -1;
    const WriteBehind::Retry retry = [&] {
        ++asked;
        named = writer.failedFile();
        return k.retry;
    };
    const std::string first = Data(2 * kSlot + 100, 1), second = Data(3 * kSlot + 7, 2);
    writer.Begin(3);
    ASSERT_TRUE(writer.Write(first.data(), first.size(), retry));
    uint64_t mark = 0;
    ASSERT_TRUE(writer.Release(retry, &mark));
    writer.Begin(4);
    bool ok = writer.Write(second.data(), second.size(), retry);
    ok = ok && writer.Finish(retry);
    EXPECT_EQ(k.ok, ok);
    EXPECT_EQ(k.ok, writer.Await(mark, retry));
    EXPECT_EQ(k.ok, writer.Reached(mark));
    EXPECT_EQ(k.asked, asked);
    if (k.asked > 0) {
        EXPECT_EQ(3, named);
    }
    if (k.ok) {
        EXPECT_TRUE(first == disk.File(3));
        EXPECT_TRUE(second == disk.File(4));
    } else {
        EXPECT_EQ(2 * kSlot, disk.File(3).size());
        EXPECT_EQ(0u, disk.File(4).size());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteBehindReleaseTest, ::testing::ValuesIn(kReleaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
