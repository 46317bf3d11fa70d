// Expands an entry's chunks on worker threads and on the caller's, several
// chunks at a time, and passes their data on in the order the chunks came, on
// the caller's thread: reading the package, expanding and writing the files
// then overlap, and expanding, the most of the work, is shared out. The
// threads start when an entry first has a second chunk (a
// package of small files never needs them); with no threads to spare, each
// chunk is expanded as it comes.
//
// Memory stays bounded: at most kSlotsPerWorker chunks a worker are in
// flight (and one the caller expands apart), each held in a slot whose
// buffers grow to the longest chunk seen (65535 bytes at most).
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
// reuse that a worker still holds a whole ring later. Sleeping workers are
// woken when chunks wait for them.
#ifndef TAV_CLI_CHUNK_EXPANDER_H
#define TAV_CLI_CHUNK_EXPANDER_H

#include "cli/waiter.h"
#include "package/package.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class ChunkExpander {
public:
    // Takes one chunk's data; false stops the reading (it has said why).
    using Sink = std::function<bool(const char* data, unsigned length)>;

    // The threads the processors this process may use have to spare beside
    // the caller and the writer, at most kMostWorkers.
    static unsigned SpareProcessors();
    static constexpr unsigned kMostWorkers = 1;

    explicit ChunkExpander(unsigned workers);
    ~ChunkExpander();
    ChunkExpander(const ChunkExpander&) = delete;
    ChunkExpander& operator=(const ChunkExpander&) = delete;

    // Takes one chunk as the package stores it and passes on to the sink the
    // chunks before it that are expanded. False when the sink refused or an
    // expansion failed (error() says with which message).
    bool Take(const char* stored, unsigned length, bool imploded, const Sink& sink);
    // Passes on every chunk taken; false as Take.
    bool Finish(const Sink& sink);
    // After a failure: drops the chunks in flight.
    void Drop();
    // PKG_IDS_OK, or the message of the expansion that failed.
    unsigned error() const { return error_; }

private:
    struct Slot {
        std::vector<char> stored;
        bool imploded = false;
        PkgChunkBlock block;
        unsigned errorId = 0;
        // The number of the chunk last expanded in it (or dropped), counted
        // from 1: until it is the chunk's, the slot is the expanding thread's.
        std::atomic<uint64_t> done{0};
        ~Slot() { PkgFreeBlock(block.bytes); }
        // Expands the chunk into `into`: PKG_IDS_OK or the message.
        unsigned ExpandInto(PkgChunkBlock* into) const;
        // The chunk's data, once expanded into `from`.
        const char* data(const PkgChunkBlock& from) const;
        unsigned length(const PkgChunkBlock& from) const;
    };
    static constexpr unsigned kSlotsPerWorker = 8;
    // The chunks no thread has taken that wake a sleeping worker: fewer are
    // left to the threads awake, and to the caller.
    static constexpr unsigned kWakeBacklog = 2;

    void Start();
    void Run();
    // Takes the next chunk no thread has taken, in order; false when there is none.
    bool Claim(uint64_t* n);
    void ExpandClaimed(uint64_t n);
    bool IsDone(uint64_t n) { return At(n).done.load() == n + 1; }
    // Waits a little for a worker to finish chunk n; true when it has.
    bool AwaitBriefly(uint64_t n);
    // Passes on the next chunk in order, expanding it here when it must.
    bool PassNext(const Sink& sink);
    Slot& At(uint64_t n) { return slots_[n % slots_.size()]; }

    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    unsigned wanted_;      // workers to start
    unsigned ofEntry_ = 0; // chunks taken of the entry
    // Chunks counted from the start: taken (only the caller adds to it),
    // claimed for expanding (by any thread), passed on or dropped (the
    // caller's alone).
    std::atomic<uint64_t> taken_{0};
    std::atomic<uint64_t> claimed_{0};
    uint64_t passed_ = 0;
    PkgChunkBlock spare_;     // the caller's expansion of a chunk a worker has
    Waiter workerWaiter_;     // the workers, for chunks to claim
    Waiter callerWaiter_;     // the caller, for a slot to reuse
    unsigned error_ = PKG_IDS_OK;
    std::atomic<bool> stop_{false};
};

#endif  // TAV_CLI_CHUNK_EXPANDER_H
