#include "cli/chunk_expander.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace {

// The processors this process may run on (its affinity, as taskset sets
// it), not the machine's: workers beyond them only take turns.
unsigned UsableProcessors() {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned n = 0;
        for (; process != 0; process &= process - 1) ++n;
        return n;
    }
#elif defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

unsigned ChunkExpander::SpareProcessors() {
    // Past six workers, the thread that reads the package and passes the
    // data on is what the run waits for.
    const unsigned processors = UsableProcessors();
    return processors > 2 ? std::min(processors - 2, 6u) : 0;
}

void ChunkExpander::Slot::Expand() {
    errorId = imploded ? PkgExpandChunk(stored.data(), uint32_t(stored.size()), &block)
                       : PKG_IDS_OK;
}

const char* ChunkExpander::Slot::data() const {
    return imploded ? reinterpret_cast<const char*>(block.bytes) : stored.data();
}

unsigned ChunkExpander::Slot::length() const {
    return imploded ? block.length : unsigned(stored.size());
}

ChunkExpander::ChunkExpander(unsigned workers)
    : slots_(std::max(workers, 1u) * kSlotsPerWorker), wanted_(workers) {}

void ChunkExpander::Start() {
    // Every worker is there before any of them runs: each counts them.
    for (unsigned w = 0; w < wanted_; ++w) workers_.push_back(std::make_unique<Worker>());
    for (unsigned w = 0; w < wanted_; ++w) workers_[w]->thread = std::thread([this, w] { Run(w); });
}

ChunkExpander::~ChunkExpander() {
    // Every entry was finished or dropped: no slot is in flight.
    stop_.store(true);
    for (auto& worker : workers_) {
        worker->waiter.Wake();
        worker->thread.join();
    }
}

void ChunkExpander::Run(unsigned worker) {
    // This worker's slots are its run of kSlotsPerWorker, in turn.
    const size_t first = size_t(worker) * kSlotsPerWorker;
    Waiter& waiter = workers_[worker]->waiter;
    for (size_t at = first;; at = at + 1 == first + kSlotsPerWorker ? first : at + 1) {
        Slot& slot = slots_[at];
        waiter.WaitUntil([&] { return stop_.load() || slot.state.load() == kTaken; });
        if (stop_.load()) return;
        slot.Expand();
        slot.state.store(kExpanded);
        callerWaiter_.Wake();
    }
}

bool ChunkExpander::Take(const char* stored, unsigned length, bool imploded, const Sink& sink) {
    if (++ofEntry_ == 2 && workers_.empty()) Start();
    if (workers_.empty()) {
        Slot& slot = At(0);
        slot.stored.assign(stored, stored + length);
        slot.imploded = imploded;
        slot.Expand();
        error_ = slot.errorId;
        return error_ == PKG_IDS_OK && sink(slot.data(), slot.length());
    }
    // The slot taken next was passed on first. When every slot is in flight,
    // the caller waits for the whole run of the next worker and passes it on
    // at once: waking for each chunk would cost a sleep per chunk.
    if (taken_ - passed_ == slots_.size()) {
        Slot& last = At(passed_ + kSlotsPerWorker - 1);
        callerWaiter_.WaitUntil([&] { return last.state.load() == kExpanded; });
        for (unsigned i = 0; i < kSlotsPerWorker; ++i)
            if (!PassNext(sink)) return false;
    }
    Slot& slot = At(taken_);
    slot.stored.assign(stored, stored + length);
    slot.imploded = imploded;
    slot.state.store(kTaken);
    workers_[(taken_ % slots_.size()) / kSlotsPerWorker]->waiter.Wake();
    ++taken_;
    while (passed_ < taken_ && At(passed_).state.load() == kExpanded)
        if (!PassNext(sink)) return false;
    return true;
}

bool ChunkExpander::Finish(const Sink& sink) {
    while (passed_ < taken_)
        if (!PassNext(sink)) return false;
    ofEntry_ = 0;
    return true;
}

bool ChunkExpander::PassNext(const Sink& sink) {
    Slot& slot = At(passed_);
    callerWaiter_.WaitUntil([&] { return slot.state.load() == kExpanded; });
    error_ = slot.errorId;
    if (error_ != PKG_IDS_OK || !sink(slot.data(), slot.length())) return false;
    slot.state.store(kFree);
    ++passed_;
    return true;
}

void ChunkExpander::Drop() {
    for (; passed_ < taken_; ++passed_) {
        Slot& slot = At(passed_);
        callerWaiter_.WaitUntil([&] { return slot.state.load() == kExpanded; });
        slot.state.store(kFree);
    }
    error_ = PKG_IDS_OK;
    ofEntry_ = 0;
}
