// What every command that reads a package shares: the prompter, the volume
// map and the host, the open package and its file list.
#ifndef TAV_CLI_SESSION_H
#define TAV_CLI_SESSION_H

#include "engine/pipeline.h"
#include "cli/terminal/console.h"
#include "cli/terminal/prompter.h"
#include "volumes/volumes.h"

#include <functional>
#include <string>
#include <vector>

class NameFilter;

// The indexes of the files of the list whose names (as shown) the filter
// takes, in the list's order.
std::vector<uint32_t> TakenFiles(const std::vector<PkgFileItem>& files, NameFilter& filter);

// Takes one chunk's data, in order; false stops the reading (it has said why).
using ChunkSink = ChunkExpander::Sink;

class ReadSession {
public:
    ReadSession();
    ~ReadSession();
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    // Salvage (--salvage), set before Open: volumes given may be missing or
    // no volumes of the package, and the reading of the files (not of the
    // list) goes on past damage (see SalvageNext).
    void SetSalvage(bool salvage) { salvage_ = salvage; }
    bool salvage() const { return salvage_; }
    // Opens the package from the volume files given (the operands): the
    // first is the package, and with others each is placed by its number.
    bool Open(const std::vector<std::string>& given);
    // After reading to the package's end: false when a volume given was
    // never reached (said, naming it).
    bool EveryVolumeRead();
    // Reads entry 1, the file list; a list shorter than its count is corrupt.
    bool ReadFileList(std::vector<PkgFileItem>* files);
    // Begins the entry, hands each chunk of its data to the sink, ends it.
    // The chunks are expanded on threads of their own, several at a time.
    bool ReadEntry(uint32_t entryId, const ChunkSink& sink);
    // Begins the entry of file `index` of the list. Salvaging, the entry
    // begun is that of the first of the files still wanted, from `index` on,
    // that the package holds: false when that is not file `index` (which is
    // then lost; SalvageNext gives the one found).
    bool BeginFile(uint32_t index);
    // ReadEntry for an entry begun already. *dataWhole, when given: every
    // chunk up to the entry's end came and was taken (even if the entry end
    // itself is damaged).
    bool ReadData(const ChunkSink& sink, bool* dataWhole = nullptr);
    // Salvage: the files that the run reads, indexes of the list in its
    // order; set once the list is read.
    void SetSalvageFiles(std::vector<uint32_t> files) { wanted_ = std::move(files); }
    // Salvage: after the file at position `failed` of them, whose reading
    // failed or came short, begins the next that the package still holds:
    // its position, or their number when the package ends first. The files
    // between are lost.
    size_t SalvageNext(size_t failed);

    PkgContext* context() const { return context_; }
    // The disk that the reading asked for last and was not given (1 for the
    // first), or 0.
    unsigned MissingDisk() const { return host_.missingDisk(); }
    // The system's reason for a failure that is about to be reported.
    void NoteFailure(int error) { host_.NoteFailure(error); }
    // See VolumeHost::SetBeforeMessage.
    void SetBeforeMessage(std::function<bool()> first) { host_.SetBeforeMessage(std::move(first)); }
    TerminalPrompter& prompter() { return prompter_; }
    // The host of the package, for the messages of the run.
    PkgHost* host() { return &host_; }
    HelperThreads& helpers() { return helpers_; }

private:
    TerminalPrompter prompter_;
    VolumeMap volumes_;
    VolumeHost host_;
    const unsigned spare_ = ChunkExpander::SpareProcessors();
    // The threads that write the files behind this one, and expand chunks
    // when there are processors to spare.
    HelperThreads helpers_;
    ChunkExpander expander_;
    PkgContext* context_ = nullptr;
    bool salvage_ = false;
    // Salvage: the files wanted; the file whose entry was begun last, and
    // whether it was found for another file than the one asked for.
    std::vector<uint32_t> wanted_;
    uint32_t begun_ = UINT32_MAX;
    bool foundBegun_ = false;
    // Begins the first of wanted_ from position `from` on that the package
    // holds, unless it is begun already: its position, or wanted_.size().
    size_t BeginWanted(size_t from);
    // PkgBeginEntry and PkgEndEntry, the prompter told whether the reading
    // is inside an entry.
    bool Begin(uint32_t entryId);
    bool End();
};

#endif  // TAV_CLI_SESSION_H
