// What every command that reads a package shares: the prompter, the volume
// map and the host, the open package and its file list.
#ifndef TAV_CLI_SESSION_H
#define TAV_CLI_SESSION_H

#include "engine/entry_reader.h"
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
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    // Salvage (--salvage), set before Open: volumes given may be missing or
    // no volumes of the package, and the reading of the files (not of the
    // list) goes on past damage (see SalvageNext).
    void SetSalvage(bool salvage) { reader_.SetSalvage(salvage); }
    bool salvage() const { return reader_.salvage(); }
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
    // The reading of the files' entries, for the unpack run (see
    // EntryReader): the package's once open.
    EntryReader& reader() { return reader_; }

    PkgContext* context() const { return set_.context(); }
    // The disk that the reading asked for last and was not given (1 for the
    // first), or 0.
    unsigned MissingDisk() const { return set_.missingDisk(); }
    // The system's reason for a failure that is about to be reported.
    void NoteFailure(int error) { set_.host().NoteFailure(error); }
    // See VolumeHost::SetBeforeMessage.
    void SetBeforeMessage(std::function<bool()> first) {
        set_.host().SetBeforeMessage(std::move(first));
    }
    TerminalPrompter& prompter() { return prompter_; }
    // The host of the package, for the messages of the run.
    PkgHost* host() { return &set_.host(); }

private:
    TerminalPrompter prompter_;  // before the set, whose host answers through it
    VolumeSet set_;
    EntryReader reader_;
};

#endif  // TAV_CLI_SESSION_H
