// The reading of an open package's entries for an unpack run: each file's
// entry begun, its chunks expanded ahead of the reader on the helper threads
// (ChunkExpander) and passed on in order, and its end; salvaging, the next
// entry of a file still wanted found past damage. The reader owns the
// helper threads that the run's writer shares. All of it on the caller's
// thread, the one that owns the package.
#ifndef TAV_ENGINE_ENTRY_READER_H
#define TAV_ENGINE_ENTRY_READER_H

#include "engine/pipeline.h"
#include "package/package.h"

#include <cstdint>
#include <functional>
#include <vector>

class EntryReader {
public:
    // Told whether the reading stands inside an entry (a question for the
    // next disk says which file it is about), and, after a chunk failed to
    // expand, from which disk it was read (1 for the first).
    struct Listener {
        std::function<void(bool inEntry)> inEntry;
        std::function<void(unsigned disk)> failedDisk;
    };

    // `threads`: whether helper threads may be started at all; without,
    // every chunk is expanded and every byte written on the caller's thread.
    explicit EntryReader(bool threads = true);
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // The package read, once open.
    void Attach(PkgContext* context) { context_ = context; }
    PkgContext* context() const { return context_; }
    void SetListener(Listener listener) { listener_ = std::move(listener); }
    // Salvage: the reading of the files goes on past damage (see SalvageNext).
    void SetSalvage(bool salvage) { salvage_ = salvage; }
    bool salvage() const { return salvage_; }
    // Salvage: the files that the run reads, indexes of the list in its
    // order; set once the list is read.
    void SetSalvageFiles(std::vector<uint32_t> files) { wanted_ = std::move(files); }

    // PkgBeginEntry and PkgEndEntry, the listener told whether the reading
    // is inside an entry.
    bool Begin(uint32_t entryId);
    bool End();
    // Begins the entry of file `index` of the list. Salvaging, the entry
    // begun is that of the first of the files still wanted, from `index` on,
    // that the package holds: false when that is not file `index` (which is
    // then lost; SalvageNext gives the one found).
    bool BeginFile(uint32_t index);
    // Reads the chunks of the entry begun, up to its end (left to End), and
    // hands each one's data to the sink, in order; `meanwhile` as
    // ChunkExpander::Read. True when every chunk came and was taken.
    bool ReadChunks(const ChunkExpander::Sink& sink,
                    const std::function<void()>& meanwhile = nullptr);
    // ReadChunks, then End. *dataWhole, when given: every chunk came and was
    // taken (even if the entry's end itself is damaged).
    bool ReadData(const ChunkExpander::Sink& sink, bool* dataWhole = nullptr);
    // Salvage: after the file at position `failed` of them, whose reading
    // failed or came short, begins the next that the package still holds:
    // its position, or their number when the package ends first. The files
    // between are lost.
    size_t SalvageNext(size_t failed);

    // The threads that write the files behind the reader, and expand chunks
    // when there are processors to spare.
    HelperThreads& helpers() { return helpers_; }

private:
    // Begins the first of wanted_ from position `from` on that the package
    // holds, unless it is begun already: its position, or wanted_.size().
    size_t BeginWanted(size_t from);
    void InEntry(bool in) {
        if (listener_.inEntry) listener_.inEntry(in);
    }

    const unsigned spare_;
    HelperThreads helpers_;
    ChunkExpander expander_;
    PkgContext* context_ = nullptr;
    Listener listener_;
    bool salvage_ = false;
    // Salvage: the files wanted; the file whose entry was begun last, and
    // whether it was found for another file than the one asked for.
    std::vector<uint32_t> wanted_;
    uint32_t begun_ = UINT32_MAX;
    bool foundBegun_ = false;
};

#endif  // TAV_ENGINE_ENTRY_READER_H
