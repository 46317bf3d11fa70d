// Expands an entry's chunks on threads of their own, several chunks at a
// time, and passes their data on in the order the chunks came, on the
// caller's thread: reading the package, expanding and writing the files then
// overlap, and expanding, the most of the work, is spread over the machine's
// processors. The threads start when an entry first has a second chunk (a
// package of small files never needs them); with no threads to spare, each
// chunk is expanded as it comes.
//
// Memory stays bounded: at most kSlotsPerWorker chunks a worker are in
// flight, each held in a slot whose buffers grow to the longest chunk seen
// (65535 bytes at most).
// The chunks go to the workers in runs of kSlotsPerWorker (chunks 0-7 to the
// first, 8-15 to the next, ...), so each worker waits on its own slots, and
// while it expands one chunk of its run the next ones are taken: it is woken
// once a run rather than once a chunk. Waiting threads sleep (see Waiter).
#ifndef TAV_CLI_CHUNK_EXPANDER_H
#define TAV_CLI_CHUNK_EXPANDER_H

#include "cli/waiter.h"
#include "package/package.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class ChunkExpander {
public:
    // Takes one chunk's data; false stops the reading (it has said why).
    using Sink = std::function<bool(const char* data, unsigned length)>;

    // The threads the processors this process may use have to spare beside
    // the caller and the writer.
    static unsigned SpareProcessors();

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
    // After a failure: waits for the chunks in flight and drops them.
    void Drop();
    // PKG_IDS_OK, or the message of the expansion that failed.
    unsigned error() const { return error_; }

private:
    enum State { kFree, kTaken, kExpanded };
    struct Slot {
        std::vector<char> stored;
        bool imploded = false;
        PkgChunkBlock block;
        unsigned errorId = 0;
        std::atomic<int> state{kFree};
        ~Slot() { PkgFreeBlock(block.bytes); }
        void Expand();
        // The chunk's data, once expanded.
        const char* data() const;
        unsigned length() const;
    };
    struct Worker {
        Waiter waiter;  // for its next slot to be taken
        std::thread thread;
    };
    static constexpr unsigned kSlotsPerWorker = 8;

    void Start();
    void Run(unsigned worker);
    // Waits for the next chunk in order to be expanded and passes it on.
    bool PassNext(const Sink& sink);
    Slot& At(uint64_t n) { return slots_[n % slots_.size()]; }

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<Worker>> workers_;
    unsigned wanted_;      // workers to start
    unsigned ofEntry_ = 0; // chunks taken of the entry
    Waiter callerWaiter_;  // the caller, for a slot to be expanded
    uint64_t taken_ = 0;   // chunks taken, counted from the start
    uint64_t passed_ = 0;  // of them, passed on or dropped
    unsigned error_ = PKG_IDS_OK;
    std::atomic<bool> stop_{false};
};

#endif  // TAV_CLI_CHUNK_EXPANDER_H
