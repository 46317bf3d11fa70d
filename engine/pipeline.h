// The engine's pipeline: the threads beside the one that reads a package,
// shared by tavpkg and the unpack driver.
//
// How the data flows. The reader (the caller's thread, the one that owns the
// open package) reads each entry's chunks as the package stores them and
// hands them to the ChunkExpander, which keeps them in a ring of slots; the
// helper threads (HelperThreads) take them from it one at a time, in order,
// and expand each into its slot, and the reader expands any that no helper
// has taken when it needs it next. The expanded data is passed on in the
// chunks' order, on the reader's thread alone, to the program's sink, which
// gives the bytes to the WriteBehind: they are copied into its ring of fixed
// buffers, and the helper threads write them to the file, in order, one
// buffer at a time, while the reader goes on reading and expanding. A file's
// last bytes are still being written when the next file's first ones are
// read: the program completes that file (dates it, closes it, puts it in
// place) once they are, before a byte of the next file would wait for the
// writer's full ring, and before anything more is said or asked (see
// FileBehind in file_behind.h).
//
// Which thread owns what. The reader owns the package, the sink, each file's
// name, handle and completion, every question and message, and the
// WriteBehind's filling side; a failed write is seen and asked about on it.
// A helper thread owns only the slot it has claimed, until it marks it done.
// Memory stays bounded whatever the package holds: a fixed number of
// expander slots, each at most a chunk's 65535 bytes, and 1 MiB of write
// buffers.
#ifndef TAV_ENGINE_PIPELINE_H
#define TAV_ENGINE_PIPELINE_H

#include "engine/helper_threads.h"
#include "engine/wait.h"
#include "package/package.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Expands an entry's chunks on helper threads and on the caller's, several
// chunks at a time, and passes their data on in the order the chunks came, on
// the caller's thread: reading the package, expanding and writing the files
// then overlap, and expanding, the most of the work, is shared out. The
// helpers are asked to start when an entry first has a second chunk (a
// package of small files never needs them); with no processors to spare,
// each chunk is expanded as it comes.
//
// Memory stays bounded: at most kSlotsPerWorker chunks a helper thread are in
// flight, each held in a slot whose buffers grow to the longest chunk seen
// (65535 bytes at most), and each thread has one block of its own that it
// expands into (see ExpandClaimed).
//
// The caller does not wait for a thread that may not be running. On a busy
// machine a thread that was asleep, or that the system put aside, may get a
// processor again only after other programs' time slices, and the chunks are
// passed on in order: one late thread would hold up the run. So the workers
// take the chunks one at a time from a common queue, in order, and the caller
// takes them too when it must pass on a chunk that is not expanded: the first
// one no thread has taken, or, when the workers have them all, the one it
// waits for, expanded once more on its own thread after a short wait (the
// worker's copy is then thrown away). The caller sleeps only for a slot to
// reuse that a worker still holds a whole ring later. Sleeping helpers are
// woken when chunks wait for them.

class ChunkExpander {
public:
    // Takes one chunk's data; false stops the reading (it has said why).
    using Sink = std::function<bool(const char* data, unsigned length)>;

    // The threads the processors this process may use have to spare beside
    // the caller's, at most kMostWorkers: helper threads that expand as well
    // as write.
    static unsigned SpareProcessors();
    static constexpr unsigned kMostWorkers = 3;

    // With `onHelpers`, the helper threads expand chunks too; without, the
    // caller expands them all.
    ChunkExpander(HelperThreads& helpers, bool onHelpers);
    ~ChunkExpander();
    ChunkExpander(const ChunkExpander&) = delete;
    ChunkExpander& operator=(const ChunkExpander&) = delete;

    // Reads the chunks of the entry begun in `context` (up to its end, which
    // is left to PkgEndEntry) and passes each one's data to the sink, in
    // order. True when every chunk came and was taken; when the reading fails
    // on its own (it has said why), the chunks read before it are still
    // passed on, as far as they expand, so that a file keeps what came before
    // the damage. A failed expansion is said here. `meanwhile`, when given,
    // is called once every chunk is read, while the last are still being
    // expanded: work of the caller's that then overlaps with theirs.
    bool Read(PkgContext* context, const Sink& sink,
              const std::function<void()>& meanwhile = nullptr);
    // Takes one chunk as the package stores it, read from disk `disk` (1
    // for the first; 0: not said), and passes on to the sink the chunks
    // before it that are expanded. False when the sink refused or an
    // expansion failed (error() says with which message, failedDisk() of
    // which disk the chunk was).
    bool Take(const char* stored, unsigned length, bool imploded, const Sink& sink,
              unsigned disk = 0);
    // Passes on every chunk taken; false as Take.
    bool Finish(const Sink& sink);
    // After a failure: drops the chunks in flight.
    void Drop();
    // PKG_IDS_OK, or the message of the expansion that failed.
    unsigned error() const { return error_; }
    // The disk the chunk whose expansion failed last was read from, as
    // Take was told (Read tells it the package's): chunks are read ahead of
    // their expansion, so it may be a disk before the one open. 0 when none
    // failed since Read began.
    unsigned failedDisk() const { return failedDisk_; }

private:
    struct Slot {
        std::vector<char> stored;
        bool imploded = false;
        unsigned disk = 0;  // read from
        PkgChunkBlock block;
        unsigned errorId = 0;
        // The number of the chunk last expanded in it (or dropped), counted
        // from 1: until it is the chunk's, the slot is the expanding thread's.
        std::atomic<uint64_t> done{0};
        ~Slot() { PkgFreeBlock(block.bytes); }
        // Expands the chunk into `into`: PKG_IDS_OK or the message.
        unsigned ExpandInto(PkgChunkBlock* into) const;
        // The chunk's data, once expanded into `from`.
        const char* DataIn(const PkgChunkBlock& from) const;
        unsigned LengthIn(const PkgChunkBlock& from) const;
    };
    static constexpr unsigned kSlotsPerWorker = 32;
    // The chunks no thread has taken that wake a sleeping worker, when every
    // helper sleeps (HelperThreads::Wake), and that make a worker taking one
    // wake another: a single chunk is left to the thread awake, or to the
    // caller. Most files are a few chunks long, and the caller passes an
    // entry's chunks on before it reads the next entry: a worker woken only
    // for a longer backlog left nearly every chunk to the caller, whose
    // thread the run waits for (extract of the bench/cli package on 8
    // processors: 0.99 of explode-only with a backlog of 16, 1.4 with 2).
    static constexpr unsigned kWakeBacklog = 2;

    // A helper thread's piece of the work: the next chunk no thread has
    // taken, expanded; false when there is none.
    bool ExpandOne(unsigned thread);
    // Takes the next chunk no thread has taken, in order; false when there is none.
    bool Claim(uint64_t* n);
    // Expands chunk n into its slot, through the expanding thread's own block.
    void ExpandClaimed(uint64_t n, PkgChunkBlock* own);
    bool IsDone(uint64_t n) { return At(n).done.load() == n + 1; }
    // Waits a little for a worker to finish chunk n; true when it has.
    bool AwaitBriefly(uint64_t n);
    // Passes on the next chunk in order, expanding it here when it must.
    bool PassNext(const Sink& sink);
    Slot& At(uint64_t n) { return slots_[n % slots_.size()]; }

    HelperThreads* helpers_;  // null: the caller expands every chunk
    unsigned workId_ = 0;     // its work, given to the helpers
    bool started_ = false;    // the chunks go through the slots
    std::vector<Slot> slots_;
    unsigned ofEntry_ = 0;  // chunks taken of the entry
    // Chunks counted from the start: taken (only the caller adds to it),
    // claimed for expanding (by any thread), passed on or dropped (the
    // caller's alone).
    std::atomic<uint64_t> taken_{0};
    std::atomic<uint64_t> claimed_{0};
    uint64_t passed_ = 0;
    // The caller's own block: where it expands a chunk for its slot, and
    // where it expands once more a chunk that a late worker has; and each
    // helper thread's.
    PkgChunkBlock own_;
    std::vector<PkgChunkBlock> helperOwn_;
    Waiter callerWaiter_;  // the caller, for a slot to reuse
    unsigned error_ = PKG_IDS_OK;
    unsigned failedDisk_ = 0;
};

// Writes files' bytes on a helper thread, one file after another, so
// that expanding the next chunks and the system's writing of the last ones
// overlap, also across files: a file's last bytes are handed over (End) and
// written while the next file's first bytes are given, and the caller waits
// for them (Written) once the next file is read, or sooner when the ring is
// full (Waits): waiting at the next file's first slot would cost a wait a
// file, where by the next file's end its bytes are written. The bytes are
// copied into a ring of fixed buffers (kSlots of kSlotSize: memory stays
// bounded whatever the file's size) and written in the order given; each
// slot keeps the file it goes to.
//
// A write that fails is not retried on the writing thread: the caller sees
// it when it next has to wait for the thread (a full ring, Written, Finish),
// and writes what is left on its own thread, asking `Retry` (which may ask
// the user to make room) each time a write falls short, as an unbuffered
// writer would. A slot handed over is written once more before anyone is
// asked, whichever thread's write failed.
//
// The writing is the helper threads' work: they are woken for a batch of
// slots, and at a file's end; the caller writes the slots no helper has
// taken whenever it has to wait for them (a full ring, Written, Finish): on
// a busy machine a thread that sleeps may get a processor again only after
// other programs' time slices. Whichever thread writes, the slots go out one
// at a time and in order, each claimed by one of them.

class WriteBehind {
public:
    // Asked on the caller's thread after a write fell short: true to try the
    // rest again.
    using Retry = std::function<bool()>;
    // The system's write: the bytes taken, 0 or -1 (with errno) for none.
    // Tests put writes that fail in its place.
    using SystemWrite = std::function<long(int fd, const char* data, size_t length)>;

    explicit WriteBehind(HelperThreads& helpers, SystemWrite write = nullptr);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The file the next bytes go to; the one before was finished. The
    // helpers start with the first file.
    void Begin(int fd);
    // Takes the bytes; false when a write failed and `retry` gave up.
    bool Write(const char* data, size_t length, const Retry& retry);
    // Whether giving the bytes may wait for the thread: the ring is full.
    // After End, Written comes first, so that only the file ended is asked
    // about with its `retry`.
    bool Waits(size_t length) const;
    // Hands the file's last bytes to the thread without waiting for them to
    // be written: Written waits. Meanwhile the next file's bytes are given
    // while the ring does not wait (see Waits).
    void End();
    // After End: waits until the file's bytes are written (not the next
    // file's given since); false when a write failed and `retry` gave up.
    // What was not written of it is then dropped.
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

    // A helper thread's piece of the work: the next slot handed over,
    // written; false when there is none to take.
    bool WriteOne();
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
    // After a failed write: writes what is left until `end`, on this
    // thread; the slots after it are the thread's again.
    bool Recover(uint64_t end, const Retry& retry);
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
    // The slots handed over when End came: what Written waits for.
    uint64_t ended_ = 0;
    // Slots handed over, claimed for writing and written, counted from the
    // start; the caller fills slot `submitted_` meanwhile. A write that falls
    // short sets failed_ and keeps its slot claimed until the caller has
    // recovered.
    std::atomic<uint64_t> submitted_{0};
    std::atomic<uint64_t> claimed_{0};
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> failed_{false};
    HelperThreads& helpers_;
    unsigned workId_;      // its work, given to the helpers
    Waiter callerWaiter_;  // the caller, for a slot to be written
};

#endif  // TAV_ENGINE_PIPELINE_H
