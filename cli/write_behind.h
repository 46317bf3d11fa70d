// Writes files' bytes on a thread of its own, one file after another, so
// that expanding the next chunks and the system's writing of the last ones
// overlap, also across files: a file's last bytes are handed over (End) and
// written while the next file's first bytes are gathered, and the caller
// waits for them (Written) only once it has a slot of the next file to hand
// over. The bytes are copied into a ring of fixed buffers (kSlots of
// kSlotSize: memory stays bounded whatever the file's size) and written in
// the order given; each slot keeps the file it goes to.
//
// A write that fails is not retried on the writing thread: the caller sees
// it when it next has to wait for the thread (a full ring, Written, Finish),
// and writes what is left on its own thread, asking `Retry` (which may ask
// the user to make room) each time a write falls short, as an unbuffered
// writer would. A slot handed over is written once more before anyone is
// asked, whichever thread's write failed.
//
// The thread is woken for a batch of slots, and at a file's end, and writes
// until it has caught up; the caller writes the slots the thread has not
// taken whenever it has to wait for them (a full ring, Written, Finish): on
// a busy machine a thread that sleeps may get a processor again only after
// other programs' time slices. Whichever of the two writes, the slots go out
// one at a time and in order, each claimed by one of them.
#ifndef TAV_CLI_WRITE_BEHIND_H
#define TAV_CLI_WRITE_BEHIND_H

#include "cli/waiter.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class WriteBehind {
public:
    // Asked on the caller's thread after a write fell short: true to try the
    // rest again.
    using Retry = std::function<bool()>;
    // The system's write: the bytes taken, 0 or -1 (with errno) for none.
    // Tests put writes that fail in its place.
    using SystemWrite = std::function<long(int fd, const char* data, size_t length)>;

    explicit WriteBehind(SystemWrite write = nullptr);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The file the next bytes go to; the one before was finished. The
    // thread starts with the first file.
    void Begin(int fd);
    // Takes the bytes; false when a write failed and `retry` gave up.
    bool Write(const char* data, size_t length, const Retry& retry);
    // Whether the bytes would only be gathered: nothing handed to the thread.
    bool Gathers(size_t length) const {
        return fillable_ && slots_[submitted_.load() % kSlots].size + length < kSlotSize;
    }
    // Hands the file's last bytes to the thread without waiting for them to
    // be written: Written waits. Until then the bytes given (the next
    // file's) are only gathered (see Gathers).
    void End();
    // After End: waits until the bytes handed over are written; false when
    // a write failed and `retry` gave up. What was not written is then dropped.
    bool Written(const Retry& retry);
    // Waits until every byte given is written; false as Written.
    bool Finish(const Retry& retry);

private:
    static constexpr unsigned kSlots = 16;
    static constexpr size_t kSlotSize = 64 * 1024;
    // The slots handed over that wake the thread.
    static constexpr unsigned kBatch = 2;
    // How long the caller polls for the slot the thread is writing before
    // it sleeps: longer than a slot takes to write.
    static constexpr std::chrono::microseconds kPatience{200};
    struct Slot {
        std::unique_ptr<char[]> data{new char[kSlotSize]};
        size_t size = 0;     // bytes in it
        size_t written = 0;  // of them, written
        int fd = -1;         // the file they go to
        void Clear() { size = written = 0; }
        // Writes what is left of it to the file; true when all of it is written.
        bool WriteRest(const SystemWrite& write);
    };

    void Run();
    // Takes the next slot to write, when it was handed over and nobody is
    // writing one; false otherwise.
    bool Claim(uint64_t* n);
    // Hands the slot being filled to the thread and takes the next one.
    void HandOver();
    // HandOver, then TakeNext.
    bool Submit(const Retry& retry);
    // Makes the slot after those handed over the one being filled, once the
    // bytes it held are written; false as Write.
    bool TakeNext(const Retry& retry);
    // After a failure: what was handed over, up to `end`, is dropped.
    void Drop(uint64_t end);
    // Until `end` slots are written: writes them on this thread, or waits for
    // the one the thread is writing; false when a write failed and `retry`
    // gave up.
    bool WriteUntil(uint64_t end, const Retry& retry);
    // After a failed write: writes what is left, on this thread.
    bool Recover(const Retry& retry);
    // Writes the rest of the slot on this thread, asking `retry` each time a
    // write falls short.
    bool WriteOut(Slot& slot, const Retry& retry);
    Slot& At(uint64_t n) { return slots_[n % kSlots]; }

    SystemWrite write_;
    Slot slots_[kSlots];
    int fd_ = -1;  // of the bytes given next
    // The slot being filled, slot `submitted_`, may take bytes: after End,
    // not until the bytes it held kSlots slots ago are written.
    bool fillable_ = true;
    // Slots handed over, claimed for writing and written, counted from the
    // start; the caller fills slot `submitted_` meanwhile. A write that falls
    // short sets failed_ and keeps its slot claimed until the caller has
    // recovered.
    std::atomic<uint64_t> submitted_{0};
    std::atomic<uint64_t> claimed_{0};
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    Waiter threadWaiter_;  // the thread, for a slot to write
    Waiter callerWaiter_;  // the caller, for a slot to be written
    std::thread thread_;
};

#endif  // TAV_CLI_WRITE_BEHIND_H
