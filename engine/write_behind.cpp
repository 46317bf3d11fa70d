#include "engine/pipeline.h"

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

bool WriteBehind::Slot::WriteRest(const SystemWrite& write) {
    written += WriteSome(write, fd, data.get() + written, size - written);
    return written == size;
}

WriteBehind::WriteBehind(HelperThreads& helpers, SystemWrite write)
    : write_(write ? std::move(write) : SystemWrite(SystemWriteOf)), helpers_(helpers) {
    workId_ = helpers_.Add({[this](unsigned) { return WriteOne(); },
                            [this] {
                                return claimed_.load() == written_.load() &&
                                       written_.load() < submitted_.load();
                            }});
}

// Every file was finished: nothing is left to write.
WriteBehind::~WriteBehind() { helpers_.Remove(workId_); }

bool WriteBehind::Claim(uint64_t* n) {
    // Nobody writes while claimed_ is ahead of written_.
    uint64_t next = written_.load();
    if (next == submitted_.load() || !claimed_.compare_exchange_strong(next, next + 1))
        return false;
    *n = next;
    return true;
}

bool WriteBehind::WriteOne() {
    uint64_t n;
    if (!Claim(&n)) return false;
    // A write that falls short keeps the slot claimed: the caller writes it
    // and the rest.
    if (At(n).WriteRest(write_))
        written_.store(n + 1);
    else
        failed_.store(true);
    callerWaiter_.Wake();
    return true;
}

void WriteBehind::Begin(int fd) {
    fd_ = fd;
    // The helpers start with the first file: a run that passes over most of
    // a package reads it as a process of one thread, whose system calls
    // cost less.
    helpers_.Start();
}

bool WriteBehind::Write(const char* data, size_t length, const Retry& retry) {
    while (length > 0) {
        if (!fillable_ && !TakeNext(retry)) return false;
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

bool WriteBehind::Waits(size_t length) const {
    // The slot filled next, after the one being filled when the bytes fill
    // it, takes bytes once the one handed over kSlots slots before it is
    // written (TakeNext).
    uint64_t next = submitted_.load();
    if (fillable_ && slots_[next % kSlots].size + length < kSlotSize) return false;
    if (fillable_) ++next;
    return next >= kSlots && written_.load() <= next - kSlots;
}

void WriteBehind::End() {
    // A slot not yet free (after an End before, with no bytes given since)
    // holds no bytes of this file.
    if (fillable_ && At(submitted_.load()).size != 0) HandOver();
    // The next file's bytes go to the next slot at once when it is written
    // already; otherwise when the caller can wait (TakeNext).
    const uint64_t n = submitted_.load();
    ended_ = n;
    fillable_ = n < kSlots || written_.load() > n - kSlots;
    if (fillable_) At(n).Clear();
    // Whatever it has, a helper is to write it: fewer slots than a batch
    // do not wait for more.
    helpers_.Wake();
}

bool WriteBehind::Finish(const Retry& retry) {
    // What the thread has not taken this thread writes itself: waiting for
    // the other to wake and write it would take longer. The last slot,
    // filled in part, is asked about at once when its write falls short.
    const uint64_t end = submitted_.load();
    At(end).fd = fd_;
    const bool ok = WriteUntil(end, retry) && (!fillable_ || WriteOut(At(end), retry));
    if (!ok) Drop(end);
    At(end).Clear();
    fillable_ = true;
    return ok;
}

bool WriteBehind::Written(const Retry& retry) {
    const bool ok = WriteUntil(ended_, retry);
    if (!ok) Drop(ended_);
    return ok;
}

void WriteBehind::Drop(uint64_t end) {
    // The claim is this thread's, so the thread writes none of it; once
    // claimed_ and written_ meet, it may take the slots after `end`.
    failed_.store(false);
    claimed_.store(end);
    written_.store(end);
    if (end < submitted_.load()) helpers_.Wake();
}

void WriteBehind::HandOver() {
    const uint64_t n = submitted_.load();
    At(n).fd = fd_;
    submitted_.store(n + 1);
    if (n + 1 - written_.load() >= kBatch) helpers_.Wake();
}

bool WriteBehind::Submit(const Retry& retry) {
    HandOver();
    return TakeNext(retry);
}

bool WriteBehind::TakeNext(const Retry& retry) {
    // The slot filled next is the one handed over kSlots slots ago: it must
    // have been written first.
    const uint64_t n = submitted_.load();
    fillable_ = false;
    if (n >= kSlots && !WriteUntil(n + 1 - kSlots, retry)) return false;
    At(n).Clear();
    fillable_ = true;
    return true;
}

bool WriteBehind::WriteUntil(uint64_t end, const Retry& retry) {
    while (written_.load() < end) {
        uint64_t n;
        if (failed_.load()) {
            if (!Recover(end, retry)) return false;
        } else if (Claim(&n)) {
            // As a slot the thread failed to write: written once more before
            // anyone is asked.
            if (!At(n).WriteRest(write_) && !WriteOut(At(n), retry)) {
                failed_.store(true);
                return false;
            }
            written_.store(n + 1);
        } else {
            // The thread is writing one: this thread would take as long. A
            // slot takes tens of microseconds to write, less than going to
            // sleep and being woken, which on a busy machine may take
            // milliseconds: the end of every file waits so.
            const auto moved = [this, end] {
                return failed_.load() || written_.load() >= end ||
                       claimed_.load() == written_.load();
            };
            if (!PollBriefly(moved, kPatience)) callerWaiter_.WaitUntil(moved);
        }
    }
    return true;
}

bool WriteBehind::Recover(uint64_t end, const Retry& retry) {
    // A failed slot stays claimed; claiming every slot handed over, this
    // thread keeps the other from taking any until those up to `end` are
    // written. The slots after them may be another file's, whose writing
    // `retry` does not ask about.
    claimed_.store(submitted_.load());
    for (uint64_t n = written_.load(); n < end; ++n) {
        if (!WriteOut(At(n), retry)) return false;
        written_.store(n + 1);
    }
    failed_.store(false);
    claimed_.store(end);
    if (end < submitted_.load()) helpers_.Wake();
    return true;
}

bool WriteBehind::WriteOut(Slot& slot, const Retry& retry) {
    while (!slot.WriteRest(write_))
        if (!retry()) return false;
    return true;
}
