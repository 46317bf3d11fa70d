// A package's files read at any offset, in any order, by several threads at
// once: a file system over a package, or a seekable file of a script.
//
// Indexing walks the records once, after the file list, and keeps where each
// chunk of each file stands (its pieces' volume files and offsets) and where
// its data begins in the file; nothing is expanded. The data of an imploded
// chunk is taken to be the entry's chunk size long (all but the last), as
// writers cut them; the first chunk found otherwise makes the reader learn
// that file's layout by expanding its chunks once. A read expands only the
// chunks that hold the bytes asked for, kept in a small cache (a few MB,
// least recently used first out) for sequential reads and the readers beside.
//
// Threads: the volume files are read under one lock (a seek and a read on a
// handle the host shares), the expanding runs outside it, so readers of
// different chunks overlap, and a read of several chunks expands them on up
// to four threads; the index is fixed once made, bar a file whose
// layout is being learnt, which its readers wait for.
//
// Read ahead: reads of a file that come in order (a reader that begins at
// its start, or where the read before ended) have the chunks after them
// expanded on the threads beside, up to kChunksAhead past the read (going
// on into the next file of the package), into the cache, so that the next
// read finds them there; a read that wants a chunk being expanded so waits
// for it rather than expanding it twice.
#ifndef TAV_ENGINE_RANDOM_READ_H
#define TAV_ENGINE_RANDOM_READ_H

#include "package/package.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

class RandomReader {
public:
    // What the package still holds of a file: whole (every chunk found, their
    // data adding up to the listed size), partial (good only as far as size()
    // says; salvaging alone) or lost (nothing, or not reached).
    enum class State { kWhole, kPartial, kLost };

    explicit RandomReader(size_t cacheBytes = size_t(4) << 20);
    // Gives the context its own host back (see Index); it stays the caller's.
    ~RandomReader();
    RandomReader(const RandomReader&) = delete;
    RandomReader& operator=(const RandomReader&) = delete;

    // Walks the package from the open context, which stands after the file
    // list `files`, to its end. The context reads through a host of the
    // reader's over its own from then on, which keeps the volume files open
    // for reading (the context must outlive the reader). Salvaging (the
    // context set so), a damaged file is kept as far as it is good, its
    // chunks then expanded to learn how far that is, and a missing one is
    // lost; otherwise the first damage ends the walk: false (said).
    bool Index(PkgContext* context, const std::vector<PkgFileItem>& files);

    size_t count() const { return files_.size(); }
    State state(uint32_t file) const { return files_[file]->state; }
    // The listed size of a whole file, the good bytes of a partial one.
    uint64_t size(uint32_t file) const { return files_[file]->size; }

    // Up to `length` bytes of the file from `offset` into `buffer`: the
    // count, short only at the file's end (0 past it); -1 when the package
    // cannot give them (a volume cut short or unreadable, a chunk damaged).
    int64_t ReadAt(uint32_t file, uint64_t offset, void* buffer, size_t length);

    // Chunks expanded so far (not those served by the cache).
    uint64_t expansions() const;

private:
    class Keeper;
    class Helpers;
    struct Piece {
        PkgFile file;
        int64_t offset;
        uint32_t length;
    };
    struct Chunk {
        uint64_t start;   // where its data begins in the file
        uint32_t length;  // its data's length (taken, until learnt, for imploded ones)
        uint32_t stored;
        bool imploded;
        uint32_t firstPiece, pieceCount;
    };
    struct File {
        std::vector<Chunk> chunks;
        std::vector<Piece> pieces;
        uint64_t size = 0;
        uint64_t listed = 0;
        uint32_t chunkSize = 0;
        State state = State::kLost;
        bool learnt = false;  // every chunk's length is its data's
        std::shared_mutex layout;
        // Where the last read ended (the chunk after it), and the chunk up to
        // which the chunks after it are being read ahead.
        std::atomic<uint32_t> next{0}, aheadTo{0};
    };
    using Data = std::shared_ptr<const std::vector<uint8_t>>;

    // Locates the chunks of the entry begun into `file`: false where the walk
    // breaks (the chunks before stay).
    bool Locate(File* file);
    // Takes the chunks of imploded data to be chunkSize long, from the start.
    static void Presume(File* file);
    // Expands the file's chunks in order to learn their lengths, keeping those
    // that expand and as far as the listed size: the bytes they hold.
    uint64_t Learn(File* file);
    // The stored bytes of a chunk, read with the volumes' lock held; false
    // when they cannot be had.
    bool ReadStored(const File& file, const Chunk& chunk, std::vector<uint8_t>* stored);
    // The chunk's data from its stored bytes; null when they do not expand.
    static Data Expanded(std::vector<uint8_t>&& stored, const Chunk& chunk);
    Data FromCache(uint64_t key);
    void Keep(uint64_t key, const Data& data);
    // A chunk not cached taken to be expanded by the caller: true, and the
    // caller then Releases it; false with the data when it is cached, once
    // another thread's expanding of it is done (with `wait` false, false
    // when another thread expands it).
    bool Claim(uint64_t key, Data* data, bool wait);
    void Release(uint64_t key, const Data& data);
    // The chunks after a read of chunks `first` to `last`, read ahead when
    // the reads come in order; the file's layout held shared.
    static constexpr uint32_t kChunksAhead = 48;
    void ReadAhead(uint32_t index, File& file, uint32_t first, uint32_t last);
    // Queues the chunks `from` to `to` (short of it) of the file, but those
    // queued already, while fewer than `window` are queued; the file's
    // layout held shared.
    void Post(uint32_t index, File& file, uint32_t from, size_t to, uint32_t window);
    void ExpandAhead(uint32_t index, uint32_t chunk);
    // The data of chunks `first` to `last` of the file, from the cache or
    // expanded, several side by side; null for one that cannot be had.
    static constexpr size_t kChunksForThreads = 4;
    static constexpr size_t kMostThreadsARead = 4;
    std::vector<Data> ChunksData(uint32_t index, const File& file, uint32_t first, uint32_t last);

    std::unique_ptr<Helpers> helpers_;
    std::unique_ptr<Keeper> keeper_;
    PkgContext* context_ = nullptr;
    std::vector<std::unique_ptr<File>> files_;
    std::mutex volumes_;  // around the host's seeks and reads

    // The cache: chunks by file and number, the most recently used first.
    struct Cached {
        uint64_t key;
        Data data;
    };
    mutable std::mutex cacheLock_;
    std::list<Cached> recent_;
    std::unordered_map<uint64_t, std::list<Cached>::iterator> cached_;
    size_t cacheBytes_, cachedBytes_ = 0;
    uint64_t expansions_ = 0;
    std::set<uint64_t> expanding_;  // chunks being expanded, not cached yet
    std::condition_variable expanded_;
    std::atomic<uint32_t> ahead_{0};  // chunks queued to be read ahead
};

#endif  // TAV_ENGINE_RANDOM_READ_H
