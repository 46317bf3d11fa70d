#include "cli/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

long SystemWriteOf(int fd, const char* data, size_t length) {
    return long(::write(fd, data, unsigned(length)));
}

// Writes as much of the bytes as the system takes; how much that was.
size_t WriteSome(const WriteBehind::SystemWrite& write, int fd, const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const long n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

}  // namespace

bool WriteBehind::Slot::WriteRest(int fd, const SystemWrite& write) {
    written += WriteSome(write, fd, data.get() + written, size - written);
    return written == size;
}

WriteBehind::WriteBehind(SystemWrite write)
    : write_(write ? std::move(write) : SystemWrite(SystemWriteOf)), thread_([this] { Run(); }) {}

WriteBehind::~WriteBehind() {
    // Every file was finished: nothing is left to write.
    stop_.store(true);
    threadWaiter_.Wake();
    thread_.join();
}

uint64_t WriteBehind::Pending() const { return submitted_.load() - written_.load(); }

void WriteBehind::Run() {
    for (;;) {
        // Woken for a batch of slots, or for the last ones of a file.
        threadWaiter_.WaitUntil([this] {
            return stop_.load() ||
                   (!failed_.load() && Pending() >= (flushing_.load() ? 1 : kBatch));
        });
        if (stop_.load()) return;
        // Then it writes until it has caught up: sleeping after each slot
        // would cost a sleep and a wake a slot.
        while (!failed_.load() && Pending() > 0) {
            const uint64_t n = written_.load();
            if (At(n).WriteRest(fd_, write_)) written_.store(n + 1);
            else failed_.store(true);
            callerWaiter_.Wake();
        }
    }
}

void WriteBehind::Begin(int fd) { fd_ = fd; }

bool WriteBehind::Write(const char* data, size_t length, const Retry& retry) {
    while (length > 0) {
        Slot& slot = At(submitted_.load());
        const size_t n = std::min(length, kSlotSize - slot.size);
        std::memcpy(slot.data.get() + slot.size, data, n);
        slot.size += n;
        data += n;
        length -= n;
        if (slot.size == kSlotSize && !Submit(retry)) return false;
    }
    return true;
}

bool WriteBehind::Finish(const Retry& retry) {
    // The thread writes the slots handed over; the last one, filled in part,
    // this thread writes itself: waiting for the other to wake and write it
    // would take longer.
    flushing_.store(true);
    threadWaiter_.Wake();
    callerWaiter_.WaitUntil([this] { return failed_.load() || written_.load() == submitted_.load(); });
    flushing_.store(false);
    const bool ok = (!failed_.load() || Recover(retry)) && WriteOut(At(submitted_.load()), retry);
    if (!ok) {
        // Dropped: the thread stands still until failed_ is cleared, and then
        // finds nothing to write.
        written_.store(submitted_.load());
        failed_.store(false);
    }
    At(submitted_.load()).Clear();
    return ok;
}

bool WriteBehind::Submit(const Retry& retry) {
    const uint64_t n = submitted_.load();
    submitted_.store(n + 1);
    if (Pending() >= kBatch) threadWaiter_.Wake();
    // The slot filled next is the one handed over kSlots slots ago: it must
    // have been written first. Waiting, the caller waits for half the ring,
    // not for one slot at a time.
    if (written_.load() + kSlots <= n + 1)
        callerWaiter_.WaitUntil(
            [this, n] { return failed_.load() || written_.load() + kSlots / 2 > n + 1; });
    if (failed_.load() && !Recover(retry)) return false;
    At(n + 1).Clear();
    return true;
}

bool WriteBehind::Recover(const Retry& retry) {
    // The thread stands still while failed_ is set: the slots it left are
    // this thread's until they are written.
    for (uint64_t n = written_.load(); n < submitted_.load(); ++n) {
        if (!WriteOut(At(n), retry)) return false;
        written_.store(n + 1);
    }
    failed_.store(false);
    return true;
}

bool WriteBehind::WriteOut(Slot& slot, const Retry& retry) {
    while (!slot.WriteRest(fd_, write_))
        if (!retry()) return false;
    return true;
}
