#include "engine/pipeline.h"
#include "platform/processors/processors.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

struct Passing {
    ChunkExpander* expander;
    PkgContext* context;
    const ChunkExpander::Sink* sink;
    bool refused;  // by the expander: the sink refused or an expansion failed
};

int TakeChunk(void* app, const char* stored, unsigned length, bool imploded) {
    auto* p = static_cast<Passing*>(app);
    // The open volume's disk: the chunk's last byte was read from it.
    if (p->expander->Take(stored, length, imploded, *p->sink, PkgGetVolumeIndex(p->context)))
        return int(length);
    p->refused = true;
    return -1;
}

}  // namespace

bool ChunkExpander::Read(PkgContext* context, const Sink& sink,
                         const std::function<void()>& meanwhile) {
    Passing passing{this, context, &sink, false};
    failedDisk_ = 0;
    const bool read = PkgReadEntryChunks(context, TakeChunk, &passing);
    if (meanwhile) meanwhile();
    const bool passed = !passing.refused && Finish(sink);
    if (!passed) {
        // A failed expansion is said here, unless the reading failed and
        // said so already.
        if (error_ != PKG_IDS_OK && (read || passing.refused))
            PkgContextMessage(context, error_, PKG_MB_ICONHAND);
        Drop();
    }
    return read && passed;
}

unsigned ChunkExpander::SpareProcessors() {
    // What the run waits for is the thread that reads the package and
    // passes the data on, and the writing: expanding, the most of the work,
    // is shared out. Extract of the bench/cli package under taskset on 8
    // processors, against one helper: 1.4 times as fast with 3, 4 or 5
    // helpers, 1.3 with 7 (the caller's work and the writing of the files in
    // order bound it); each helper more costs processor time for little
    // speed, so 3, the fewest that give the whole gain quiet.
    const unsigned processors = UsableProcessors();
    return processors > 1 ? std::min(processors - 1, kMostWorkers) : 0;
}

unsigned ChunkExpander::Slot::ExpandInto(PkgChunkBlock* into) const {
    return imploded ? PkgExpandChunk(stored.data(), uint32_t(stored.size()), into) : PKG_IDS_OK;
}

const char* ChunkExpander::Slot::DataIn(const PkgChunkBlock& from) const {
    return imploded ? reinterpret_cast<const char*>(from.bytes) : stored.data();
}

unsigned ChunkExpander::Slot::LengthIn(const PkgChunkBlock& from) const {
    return imploded ? from.length : unsigned(stored.size());
}

ChunkExpander::ChunkExpander(HelperThreads& helpers, bool onHelpers)
    : helpers_(onHelpers ? &helpers : nullptr),
      slots_((onHelpers ? helpers.count() : 1) * kSlotsPerWorker),
      helperOwn_(onHelpers ? helpers.count() : 0) {
    if (helpers_ != nullptr)
        workId_ = helpers_->Add({[this](unsigned thread) { return ExpandOne(thread); },
                                 [this] { return claimed_.load() < taken_.load(); }});
}

ChunkExpander::~ChunkExpander() {
    // A helper finishes the chunk it has (one the caller passed on already)
    // before it stops.
    if (helpers_ != nullptr) helpers_->Remove(workId_);
    for (PkgChunkBlock& own : helperOwn_) PkgFreeBlock(own.bytes);
    PkgFreeBlock(own_.bytes);
}

bool ChunkExpander::Claim(uint64_t* n) {
    uint64_t next = claimed_.load();
    while (next < taken_.load())
        if (claimed_.compare_exchange_weak(next, next + 1)) {
            *n = next;
            return true;
        }
    return false;
}

void ChunkExpander::ExpandClaimed(uint64_t n, PkgChunkBlock* own) {
    Slot& slot = At(n);
    slot.errorId = slot.ExpandInto(own);
    if (slot.imploded) {
        // The slot's block was last read, or written, on another thread, so
        // that thread's cache holds its lines, and each of explode's
        // scattered stores into one of them would wait for that copy to be
        // given up: expanding there took half as long again as expanding
        // into a block the thread alone uses. So each thread expands into
        // its own block, and one copy, whose stores wait together, moves the
        // data into the slot.
        if (slot.block.capacity < own->length) {
            std::swap(slot.block, *own);
        } else {
            if (own->length != 0) std::memcpy(slot.block.bytes, own->bytes, own->length);
            slot.block.length = own->length;
        }
    }
    slot.done.store(n + 1);
}

bool ChunkExpander::ExpandOne(unsigned thread) {
    uint64_t n;
    if (!Claim(&n)) return false;
    if (taken_.load() - claimed_.load() >= kWakeBacklog) helpers_->WakeAnother();
    ExpandClaimed(n, &helperOwn_[thread]);
    callerWaiter_.Wake();
    return true;
}

bool ChunkExpander::AwaitBriefly(uint64_t n) {
    // Longer than a chunk takes to expand (a 16 KiB one about 20 us here, the
    // largest a package holds four times that): a worker that is running has
    // finished by then; one that is not may stay away for milliseconds.
    return PollBriefly([&] { return IsDone(n); }, std::chrono::microseconds(100));
}

bool ChunkExpander::Take(const char* stored, unsigned length, bool imploded, const Sink& sink,
                         unsigned disk) {
    if (++ofEntry_ == 2 && helpers_ != nullptr) started_ = true;
    // The helpers stop when another part leaves them; they start again here.
    if (started_) helpers_->Start();
    if (!started_) {
        // Expanded as it comes, straight from the package's bytes: nothing
        // is kept for another thread.
        PkgChunkBlock& block = At(0).block;
        error_ = imploded ? PkgExpandChunk(stored, length, &block) : PKG_IDS_OK;
        if (error_ != PKG_IDS_OK) {
            failedDisk_ = disk;
            return false;
        }
        return imploded ? sink(reinterpret_cast<const char*>(block.bytes), block.length)
                        : sink(stored, length);
    }
    if (taken_.load() - passed_ == slots_.size() && !PassNext(sink)) return false;
    const uint64_t n = taken_.load();
    Slot& slot = At(n);
    // The chunk the slot held last may still be a worker's, when the caller
    // passed it on expanded by itself.
    if (n >= slots_.size()) {
        const uint64_t last = n - slots_.size();
        callerWaiter_.WaitUntil([&] { return IsDone(last); });
    }
    slot.stored.assign(stored, stored + length);
    slot.imploded = imploded;
    slot.disk = disk;
    taken_.store(n + 1);
    if (n + 1 - claimed_.load() >= kWakeBacklog) helpers_->Wake();
    while (passed_ <= n && IsDone(passed_))
        if (!PassNext(sink)) return false;
    return true;
}

bool ChunkExpander::Finish(const Sink& sink) {
    while (passed_ < taken_.load())
        if (!PassNext(sink)) return false;
    ofEntry_ = 0;
    return true;
}

bool ChunkExpander::PassNext(const Sink& sink) {
    const uint64_t n = passed_;
    Slot& slot = At(n);
    // Meanwhile the caller expands what no worker has taken, in order: the
    // chunk it waits for first, when it is one of them.
    for (uint64_t next; !IsDone(n) && Claim(&next);) ExpandClaimed(next, &own_);
    bool ok;
    if (IsDone(n) || AwaitBriefly(n)) {
        error_ = slot.errorId;
        ok = error_ == PKG_IDS_OK && sink(slot.DataIn(slot.block), slot.LengthIn(slot.block));
    } else {
        // The worker that has it is late: the slot stays its own until it
        // has finished, and the caller expands the chunk again, apart.
        error_ = slot.ExpandInto(&own_);
        ok = error_ == PKG_IDS_OK && sink(slot.DataIn(own_), slot.LengthIn(own_));
    }
    if (ok) ++passed_;
    if (error_ != PKG_IDS_OK) failedDisk_ = slot.disk;
    return ok;
}

void ChunkExpander::Drop() {
    // The chunks no worker has are dropped at once; those a worker has are
    // its until it has expanded them.
    for (uint64_t n; Claim(&n);) At(n).done.store(n + 1);
    passed_ = taken_.load();
    error_ = PKG_IDS_OK;
    ofEntry_ = 0;
}
