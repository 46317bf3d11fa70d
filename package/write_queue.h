// Creating on several threads: the records of the entries being written wait
// here in the order they were given while other threads implode the chunks
// among them, and the caller's thread writes each in its turn once it is
// ready. The package is then the same bytes as when every chunk is imploded
// in turn (each chunk is imploded on its own), and the host is called from
// the caller's thread alone, its messages and questions too. Memory: a
// chunk's bytes for each place in the queue and a work buffer for each
// thread, whatever the length of the files.
#ifndef TAV_PACKAGE_WRITE_QUEUE_H
#define TAV_PACKAGE_WRITE_QUEUE_H

#include "package/internal.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PkgWriteQueue {
public:
    // Up to `threads` threads that implode, as many as the system starts;
    // null when it starts none.
    static std::unique_ptr<PkgWriteQueue> Start(unsigned threads);
    // Stops the threads; what still waits is not written.
    ~PkgWriteQueue();

    unsigned threads() const { return unsigned(threads_.size()); }
    // A record, written after everything before it. False once a write
    // has failed.
    bool AddRecord(PkgContext* context, const PkgRecord& record, uint32_t size);
    // Where the next chunk's bytes go, at least chunkSize of them, once the
    // queue has a free place: the oldest places are written meanwhile. Null
    // once a write has failed, or when memory runs out (said).
    uint8_t* ChunkBuffer(PkgContext* context, uint32_t chunkSize);
    // The first `length` bytes of the buffer ChunkBuffer gave are the next
    // chunk of `entry`: imploded on another thread where the entry's chunks
    // are, then written in its turn.
    void AddChunk(const PkgEntryHeader& entry, uint32_t length);
    // Writes everything that waits; false once a write has failed.
    bool Flush(PkgContext* context);

private:
    enum class State { kFree, kWaiting, kImploding, kReady };
    struct Place {
        State state = State::kFree;
        bool chunk = false;
        PkgRecord record;  // not a chunk: the record and its size
        uint32_t recordSize = 0;
        PkgEntryHeader entry{};  // a chunk: its entry, bytes and the form they take
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t capacity = 0;
        uint32_t length = 0;
        PkgChunkForm form{};
    };

    explicit PkgWriteQueue(unsigned places) : places_(places) {}
    void Run();
    // A free place at the end of the queue, writing the oldest until one
    // is; null once a write has failed.
    Place* Reserve(PkgContext* context);
    // Places the place at the end of the queue in `state`.
    void Append(State state);
    // Writes the oldest places until no more than `keep` are in use.
    bool WriteUntil(PkgContext* context, size_t keep);

    std::vector<Place> places_;
    size_t head_ = 0;  // the oldest place in use
    size_t used_ = 0;
    bool failed_ = false;
    std::mutex mutex_;
    std::condition_variable work_;   // a chunk waits to be imploded, or stop
    std::condition_variable ready_;  // the oldest place is ready
    std::deque<size_t> waiting_;     // the chunks to implode, oldest first
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

#endif  // TAV_PACKAGE_WRITE_QUEUE_H
