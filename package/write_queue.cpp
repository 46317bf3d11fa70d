/*
 * Implodes chunks on worker threads while the caller's thread writes everything to the volume in
 * the order it was added. The places form a ring: used_ of them are taken from head_ on, and the
 * caller fills the one after those before Append hands it over. Records and uncompressed chunks
 * enter ready, while chunks to implode pass through waiting_ to whichever thread is free. Writing
 * happens when the ring is full or on Flush, so a write failure may surface in a later call.
 */
#include "package/write_queue.h"

#include <cstring>
#include <new>
#include <system_error>

namespace {

// Places for each thread: enough that the threads have chunks to take while
// the oldest is written and the caller reads the next ones.
constexpr unsigned kPlacesPerThread = 4;

}  // namespace

std::unique_ptr<PkgWriteQueue> PkgWriteQueue::Start(unsigned threads) {
    std::unique_ptr<PkgWriteQueue> q(new (std::nothrow) PkgWriteQueue(threads * kPlacesPerThread));
    if (!q) return nullptr;
    for (unsigned t = 0; t < threads; ++t) {
        try {
            q->threads_.emplace_back([queue = q.get()] { queue->Run(); });
        } catch (const std::system_error&) {
            break;  // the threads the system starts do the work
        }
    }
    if (q->threads_.empty()) return nullptr;
    return q;
}

PkgWriteQueue::~PkgWriteQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void PkgWriteQueue::Run() {
    PkgImploder imploder;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        // Stopping wins over waiting chunks: whatever was not flushed before destruction is never
        // written.
        if (stop_) return;
        const size_t i = waiting_.front();
        waiting_.pop_front();
        Place& p = places_[i];
        p.state = State::kImploding;
        lock.unlock();
        // Needs no lock, since the caller leaves a place alone until it is ready. The result may
        // lie in this thread's own imploder, which moves on to the next chunk, hence the copy into
        // the place.
        p.form = PkgFormChunk(&imploder, p.entry, p.bytes.get(), p.length);
        // The imploded stream, when it is taken, is no longer than the
        // chunk: it fits the place's buffer.
        if (p.form.errorId == PKG_IDS_OK && p.form.bytes != p.bytes.get())
            std::memcpy(p.bytes.get(), p.form.bytes, p.form.length);
        p.form.bytes = p.bytes.get();
        lock.lock();
        p.state = State::kReady;
        // The writer waits for the oldest place alone; a later one that finishes early is found
        // ready when head_ reaches it.
        if (i == head_) ready_.notify_one();
    }
}

bool PkgWriteQueue::WriteUntil(PkgContext* c, size_t keep) {
    while (!failed_ && used_ > keep) {
        Place* p;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return places_[head_].state == State::kReady; });
            p = &places_[head_];
        }
        failed_ = p->chunk ? !PkgPutChunk(c, p->entry, p->form)
                           : !PkgWriteRecord(c, p->record, p->recordSize, nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        p->state = State::kFree;
        head_ = (head_ + 1) % places_.size();
        --used_;
    }
    return !failed_;
}

PkgWriteQueue::Place* PkgWriteQueue::Reserve(PkgContext* c) {
    // Frees one place if none is free: with 8 places, the oldest is written only when used_ is 8.
    if (!WriteUntil(c, places_.size() - 1)) return nullptr;
    return &places_[(head_ + used_) % places_.size()];
}

void PkgWriteQueue::Append(State state) {
    const size_t i = (head_ + used_) % places_.size();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        places_[i].state = state;
        ++used_;
        if (state == State::kWaiting) waiting_.push_back(i);
    }
    if (state == State::kWaiting) work_.notify_one();
}

bool PkgWriteQueue::AddRecord(PkgContext* c, const PkgRecord& record, uint32_t size) {
    Place* p = Reserve(c);
    if (p == nullptr) return false;
    p->chunk = false;
    p->record = record;
    p->recordSize = size;
    Append(State::kReady);
    return true;
}

uint8_t* PkgWriteQueue::ChunkBuffer(PkgContext* c, uint32_t chunkSize) {
    Place* p = Reserve(c);
    if (p == nullptr) return nullptr;
    // Null means failure to the caller, so an empty chunk still gets a buffer.
    if (chunkSize == 0) chunkSize = 1;
    if (p->capacity < chunkSize) {
        p->bytes.reset(new (std::nothrow) uint8_t[chunkSize]);
        p->capacity = p->bytes ? chunkSize : 0;
        if (!p->bytes) {
            failed_ = true;
            PkgReportNoMemory(c);
            return nullptr;
        }
    }
    return p->bytes.get();
}

void PkgWriteQueue::AddChunk(const PkgEntryHeader& entry, uint32_t length) {
    // The same place ChunkBuffer returned, provided nothing was added in between.
    Place& p = places_[(head_ + used_) % places_.size()];
    p.chunk = true;
    p.entry = entry;
    p.length = length;
    if (entry.compressed != 0) return Append(State::kWaiting);
    p.form = PkgChunkForm{PKG_IDS_OK, p.bytes.get(), length, 0};
    Append(State::kReady);
}

bool PkgWriteQueue::Flush(PkgContext* c) { return WriteUntil(c, 0); }
