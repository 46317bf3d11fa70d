// The random reader: the index of the chunks, the reads that expand only the
// chunks they need, and the cache of expanded chunks.
#include "engine/random_read.h"

#include "package/chunk_places.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <set>
#include <thread>

// The host the context reads through while indexing: the context's own, but
// a volume file opened for reading that the library gives up at a volume's
// end stays open, for the reads of its chunks later. Those that hold no
// chunk are closed once the walk is done.
class RandomReader::Keeper : public PkgForwardingHost {
public:
    // `open`: the volume file that the context has open already.
    Keeper(PkgHost* inner, PkgFile open) : PkgForwardingHost(inner) {
        if (open != PKG_NO_FILE) reading_.insert(open);
    }
    ~Keeper() override {
        for (PkgFile file : givenUp_) inner()->Close(file);
    }
    using PkgForwardingHost::inner;
    // Closes the files given up that hold none of the pieces.
    void KeepOnly(const std::set<PkgFile>& used) {
        for (auto it = givenUp_.begin(); it != givenUp_.end();) {
            if (used.count(*it) != 0) {
                ++it;
                continue;
            }
            inner()->Close(*it);
            it = givenUp_.erase(it);
        }
    }

    PkgFile Open(const char* path, unsigned mode) override {
        const PkgFile file = inner()->Open(path, mode);
        if (file != PKG_FILE_ERROR && mode == PKG_OF_READ) reading_.insert(file);
        return file;
    }
    int Close(PkgFile file) override {
        if (reading_.erase(file) == 0) return inner()->Close(file);
        givenUp_.insert(file);
        return 0;
    }

private:
    std::set<PkgFile> reading_;  // open for reading, not given up
    std::set<PkgFile> givenUp_;  // given up by the library, kept open
};

// The threads beside a reader's that expand the chunks of a read of several:
// a read hands them tasks and does one itself, then helps with those that
// no thread has taken until all are done; the chunks read ahead are jobs
// of their own, behind a read's tasks. Kept for the reader's life, so that
// a read starts no thread; ended, they do the jobs queued first.
class RandomReader::Helpers {
public:
    explicit Helpers(size_t count) {
        for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
    }
    ~Helpers() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    // Runs task(0) to task(tasks - 1), task(0) on the caller's thread.
    void Run(size_t tasks, const std::function<void(size_t)>& task) {
        Batch batch{&task, tasks - 1};
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Before the jobs read ahead: a reader waits for these.
            for (size_t t = tasks - 1; t >= 1; --t) queue_.push_front({&batch, t, {}});
        }
        wake_.notify_all();
        task(0);
        std::unique_lock<std::mutex> lock(lock_);
        while (batch.left > 0) {
            if (!queue_.empty() && queue_.front().batch == &batch) {
                RunFirst(lock);
                continue;
            }
            done_.wait(lock);
        }
    }
    // Runs the job on a thread beside, once those before it are done.
    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            queue_.push_back({nullptr, 0, std::move(job)});
        }
        wake_.notify_one();
    }

private:
    struct Batch {
        const std::function<void(size_t)>* task;
        size_t left;  // tasks not done yet
    };
    struct Job {
        Batch* batch;  // null for a job of its own
        size_t t;
        std::function<void()> own;
    };
    // Runs the first job of the queue, the lock let go meanwhile.
    void RunFirst(std::unique_lock<std::mutex>& lock) {
        const Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (job.batch == nullptr) {
            job.own();
            lock.lock();
            return;
        }
        (*job.batch->task)(job.t);
        lock.lock();
        if (--job.batch->left == 0) done_.notify_all();
    }
    void Serve() {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            if (!queue_.empty()) {
                RunFirst(lock);
                continue;
            }
            if (stopping_) return;
            wake_.wait(lock);
        }
    }
    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

RandomReader::RandomReader(size_t cacheBytes)
    : helpers_(std::make_unique<Helpers>(kMostThreadsARead - 1)), cacheBytes_(cacheBytes) {}

RandomReader::~RandomReader() {
    // The chunks still to be read ahead are read before the files go.
    helpers_.reset();
    if (context_ != nullptr) PkgSwapHost(context_, keeper_->inner());
}

namespace {

// The chunk callback of the walk: each chunk's place kept in the file.
struct Locating {
    std::vector<PkgChunkPlace>* chunks;
};

bool KeepPlace(void* app, const PkgChunkPlace& chunk) {
    static_cast<Locating*>(app)->chunks->push_back(chunk);
    return true;
}

// Salvaging: the entries of the files from `from` on.
bool IsFileFrom(void* app, uint32_t entryId) {
    return (entryId & 0xFFFF) == PkgFileEntryId(0) &&
           (entryId >> 16) >= *static_cast<const uint32_t*>(app);
}

}  // namespace

bool RandomReader::Locate(File* file) {
    std::vector<PkgChunkPlace> places;
    Locating locating{&places};
    file->chunkSize = context_->currentEntry.chunkSize;
    const bool whole = PkgLocateEntryChunks(context_, KeepPlace, &locating);
    for (const PkgChunkPlace& place : places) {
        Chunk chunk{0,
                    0,
                    place.storedLength,
                    place.imploded,
                    uint32_t(file->pieces.size()),
                    uint32_t(place.pieces.size())};
        for (const PkgPiecePlace& p : place.pieces)
            file->pieces.push_back(Piece{p.file, p.offset, p.length});
        file->chunks.push_back(chunk);
    }
    return whole;
}

void RandomReader::Presume(File* file) {
    uint64_t start = 0;
    for (Chunk& chunk : file->chunks) {
        chunk.start = start;
        chunk.length = chunk.imploded ? file->chunkSize : chunk.stored;
        start += chunk.length;
    }
    // The last chunk of imploded data holds what is left of the listed size.
    if (!file->chunks.empty() && file->chunks.back().imploded) {
        Chunk& last = file->chunks.back();
        if (file->listed > last.start && file->listed - last.start < last.length)
            last.length = uint32_t(file->listed - last.start);
    }
}

uint64_t RandomReader::Learn(File* file) {
    // The file's index: the chunks that expand, as far as the listed size.
    const uint32_t index =
        uint32_t(std::find_if(files_.begin(), files_.end(),
                              [&](const std::unique_ptr<File>& f) { return f.get() == file; }) -
                 files_.begin());
    uint64_t start = 0;
    size_t kept = 0;
    for (; kept < file->chunks.size() && start < file->listed; ++kept) {
        const Data data = ChunksData(index, *file, uint32_t(kept), uint32_t(kept)).front();
        if (data == nullptr || data->size() > file->listed - start) break;
        Chunk& chunk = file->chunks[kept];
        chunk.start = start;
        chunk.length = uint32_t(data->size());
        start += chunk.length;
    }
    file->chunks.resize(kept);
    file->learnt = true;
    return start;
}

bool RandomReader::Index(PkgContext* context, const std::vector<PkgFileItem>& files) {
    context_ = context;
    keeper_ = std::make_unique<Keeper>(PkgSwapHost(context, nullptr), context->fileHandle);
    PkgSwapHost(context, keeper_.get());
    for (const PkgFileItem& item : files) {
        files_.push_back(std::make_unique<File>());
        files_.back()->listed = item.size;
    }
    const bool salvage = context->salvage;
    bool walked = true;
    // Begun, and read to the entry's end.
    std::vector<bool> begun(files.size(), false), ended(files.size(), false);
    for (uint32_t next = 0; next < files.size();) {
        uint32_t at = next;
        if (salvage) {
            PkgEntryHeader found;
            if (!PkgSalvageNext(context, IsFileFrom, &next, &found)) break;
            at = found.entryId >> 16;
        } else if (!PkgBeginEntry(context, PkgFileEntryId(at), 1)) {
            walked = false;
            break;
        }
        begun[at] = true;
        ended[at] = Locate(files_[at].get()) && PkgEndEntry(context);
        next = at + 1;
        // The library said what broke the walk.
        if (!ended[at] && !salvage) {
            walked = false;
            break;
        }
    }
    // The files whose chunks are not as taken are learnt once the walk is
    // done: the reads move the volume files' positions.
    bool ok = walked;
    for (uint32_t i = 0; i < files.size(); ++i) {
        File* file = files_[i].get();
        Presume(file);
        const bool fits =
            !file->chunks.empty()
                ? file->chunks.back().start + file->chunks.back().length == file->listed
                : file->listed == 0;
        file->size = fits ? file->listed : Learn(file);
        // As extract --salvage has it, a file whose data are all there is
        // whole, even if its entry's end is damaged.
        const bool whole = begun[i] && file->size == file->listed;
        file->state = whole ? State::kWhole : file->size > 0 ? State::kPartial : State::kLost;
        // Data that do not add up to the listed size are said here.
        if (!whole && ended[i] && !salvage) {
            PkgContextMessage(context, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, files[i].name);
            ok = false;
        }
        if (!ok && !salvage) break;
    }
    std::set<PkgFile> used;
    for (const auto& file : files_)
        for (const Piece& piece : file->pieces) used.insert(piece.file);
    keeper_->KeepOnly(used);
    return ok;
}

bool RandomReader::ReadStored(const File& file, const Chunk& chunk, std::vector<uint8_t>* stored) {
    PkgHost* host = keeper_->inner();
    stored->resize(chunk.stored);
    uint32_t at = 0;
    for (uint32_t i = 0; i < chunk.pieceCount; ++i) {
        const Piece& piece = file.pieces[chunk.firstPiece + i];
        if (host->Seek(piece.file, piece.offset, PKG_SEEK_SET) != piece.offset ||
            host->Read(piece.file, stored->data() + at, piece.length) != int32_t(piece.length))
            return false;
        at += piece.length;
    }
    return true;
}

RandomReader::Data RandomReader::Expanded(std::vector<uint8_t>&& stored, const Chunk& chunk) {
    if (!chunk.imploded) return std::make_shared<const std::vector<uint8_t>>(std::move(stored));
    // A block of each thread's, kept from chunk to chunk: no block to
    // allocate and clear for each.
    struct Block {
        PkgChunkBlock block;
        ~Block() { PkgFreeBlock(block.bytes); }
    };
    thread_local Block kept;
    PkgChunkBlock& block = kept.block;
    const unsigned result = PkgExpandChunk(stored.data(), chunk.stored, &block);
    return result == PKG_IDS_OK ? std::make_shared<const std::vector<uint8_t>>(
                                      block.bytes, block.bytes + block.length)
                                : nullptr;
}

RandomReader::Data RandomReader::FromCache(uint64_t key) {
    std::lock_guard<std::mutex> lock(cacheLock_);
    const auto it = cached_.find(key);
    if (it == cached_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->data;
}

void RandomReader::Keep(uint64_t key, const Data& data) {
    std::lock_guard<std::mutex> lock(cacheLock_);
    ++expansions_;
    // Two readers of one chunk may both have expanded it: one is kept.
    if (cached_.count(key) != 0 || data->size() > cacheBytes_) return;
    recent_.push_front(Cached{key, data});
    cached_[key] = recent_.begin();
    cachedBytes_ += data->size();
    while (cachedBytes_ > cacheBytes_) {
        cachedBytes_ -= recent_.back().data->size();
        cached_.erase(recent_.back().key);
        recent_.pop_back();
    }
}

bool RandomReader::Claim(uint64_t key, Data* data, bool wait) {
    std::unique_lock<std::mutex> lock(cacheLock_);
    for (;;) {
        const auto it = cached_.find(key);
        if (it != cached_.end()) {
            recent_.splice(recent_.begin(), recent_, it->second);
            *data = it->second->data;
            return false;
        }
        if (expanding_.count(key) == 0) break;
        if (!wait) return false;
        expanded_.wait(lock);
        // Expanded, it may have failed, or gone from the cache already.
        if (expanding_.count(key) == 0 && cached_.count(key) == 0) break;
    }
    expanding_.insert(key);
    return true;
}

void RandomReader::Release(uint64_t key, const Data& data) {
    if (data != nullptr) Keep(key, data);
    {
        std::lock_guard<std::mutex> lock(cacheLock_);
        expanding_.erase(key);
    }
    expanded_.notify_all();
}

void RandomReader::ReadAhead(uint32_t index, File& file, uint32_t first, uint32_t last) {
    const uint32_t before = file.next.exchange(last + 1);
    const bool inOrder = first == 0 || first == before || first + 1 == before;
    if (!inOrder) {
        file.aheadTo = 0;
        return;
    }
    // A window of kChunksAhead, or of half the cache where that is smaller,
    // lest the chunks read ahead push out those being read.
    const uint32_t window = uint32_t(std::min<size_t>(
        kChunksAhead, cacheBytes_ / 2 / std::max<size_t>(file.chunkSize, 1)));
    const size_t wanted = size_t(last) + 1 + window;
    Post(index, file, last + 1, wanted, window);
    // A window past the file's end goes on into the start of the next file
    // of the package: a reader of every file takes them in its order, as a
    // package made of a listing by name holds them.
    if (wanted <= file.chunks.size() || index + 1 >= files_.size()) return;
    File& next = *files_[index + 1];
    // Not while its layout is being learnt.
    std::shared_lock<std::shared_mutex> lock(next.layout, std::try_to_lock);
    if (lock.owns_lock()) Post(index + 1, next, 0, wanted - file.chunks.size(), window);
}

void RandomReader::Post(uint32_t index, File& file, uint32_t from, size_t to, uint32_t window) {
    const uint32_t end = uint32_t(std::min(to, file.chunks.size()));
    // Those queued already, unless that was for a window before (a file
    // read again).
    const uint32_t queued = file.aheadTo;
    if (queued > from && queued <= end) from = queued;
    // Reads of several files in order share one window's worth of jobs.
    for (; from < end && ahead_ < window; ++from) {
        ++ahead_;
        helpers_->Post([this, index, from] {
            ExpandAhead(index, from);
            --ahead_;
        });
    }
    file.aheadTo = from;
}

void RandomReader::ExpandAhead(uint32_t index, uint32_t k) {
    File& file = *files_[index];
    // A file whose layout is being learnt is not read ahead.
    std::shared_lock<std::shared_mutex> lock(file.layout, std::try_to_lock);
    const uint64_t key = uint64_t(index) << 32 | k;
    Data data;
    if (!lock.owns_lock() || k >= file.chunks.size() || !Claim(key, &data, false)) return;
    const Chunk& chunk = file.chunks[k];
    std::vector<uint8_t> stored;
    bool read;
    {
        std::lock_guard<std::mutex> volumes(volumes_);
        read = ReadStored(file, chunk, &stored);
    }
    if (read) data = Expanded(std::move(stored), chunk);
    Release(key, data);
}

std::vector<RandomReader::Data> RandomReader::ChunksData(uint32_t index, const File& file,
                                                         uint32_t first, uint32_t last) {
    const auto key = [index](uint32_t k) { return uint64_t(index) << 32 | k; };
    std::vector<Data> data(last - first + 1);
    std::vector<uint32_t> missing;
    for (uint32_t k = first; k <= last; ++k)
        if ((data[k - first] = FromCache(key(k))) == nullptr &&
            Claim(key(k), &data[k - first], true))
            missing.push_back(k);
    if (missing.empty()) return data;
    // The stored bytes read in the package's order, under the volumes' lock
    // (a volume file's read buffer follows a reader that goes forward)...
    std::vector<std::vector<uint8_t>> stored(missing.size());
    std::vector<bool> read(missing.size());
    {
        std::lock_guard<std::mutex> lock(volumes_);
        for (size_t i = 0; i < missing.size(); ++i)
            read[i] = ReadStored(file, file.chunks[missing[i]], &stored[i]);
    }
    // ... and expanded outside it, a read of several chunks (the kernel's
    // read-ahead asks for 256 KiB) on several threads: task t takes the
    // chunks t, t + tasks, ... of those missing; the caller's thread is task 0.
    const size_t tasks = missing.size() < kChunksForThreads
                             ? 1
                             : std::min<size_t>(kMostThreadsARead, missing.size());
    const std::function<void(size_t)> task = [&](size_t t) {
        for (size_t i = t; i < missing.size(); i += tasks) {
            const uint32_t k = missing[i];
            if (read[i]) data[k - first] = Expanded(std::move(stored[i]), file.chunks[k]);
            Release(key(k), data[k - first]);
        }
    };
    if (tasks == 1)
        task(0);
    else
        helpers_->Run(tasks, task);
    return data;
}

int64_t RandomReader::ReadAt(uint32_t index, uint64_t offset, void* buffer, size_t length) {
    File& file = *files_[index];
    std::shared_lock<std::shared_mutex> lock(file.layout);
    if (offset >= file.size) return 0;
    const uint64_t wanted = std::min<uint64_t>(length, file.size - offset);
    const auto chunkOf = [&](uint64_t at) {
        return uint32_t(std::upper_bound(
                            file.chunks.begin(), file.chunks.end(), at,
                            [](uint64_t a, const Chunk& chunk) { return a < chunk.start; }) -
                        file.chunks.begin()) -
               1;
    };
    const uint32_t first = chunkOf(offset), last = chunkOf(offset + wanted - 1);
    // The file's data ends before its size (a file learnt to be short).
    if (last >= file.chunks.size() ||
        file.chunks[last].start + file.chunks[last].length < offset + wanted)
        return -1;
    const std::vector<Data> data = ChunksData(index, file, first, last);
    ReadAhead(index, file, first, last);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    for (uint32_t k = first; k <= last; ++k) {
        const Chunk& chunk = file.chunks[k];
        const Data& bytes = data[k - first];
        if (bytes == nullptr) return -1;
        if (bytes->size() != chunk.length) {
            if (file.learnt) return -1;
            // A chunk of another length than taken: the file's layout is
            // learnt once, and the read made again on it.
            lock.unlock();
            {
                std::unique_lock<std::shared_mutex> learning(file.layout);
                if (!file.learnt) Learn(&file);
            }
            return ReadAt(index, offset, buffer, length);
        }
        const uint64_t from = offset + done - chunk.start;
        const size_t n = size_t(std::min<uint64_t>(chunk.length - from, wanted - done));
        std::memcpy(out + done, bytes->data() + from, n);
        done += n;
    }
    return int64_t(wanted);
}

uint64_t RandomReader::expansions() const {
    std::lock_guard<std::mutex> lock(cacheLock_);
    return expansions_;
}
