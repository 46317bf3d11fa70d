// What every command that reads a package shares: the prompter, the volume
// map and the host, the open package and its file list.
#ifndef TAV_CLI_SESSION_H
#define TAV_CLI_SESSION_H

#include "cli/chunk_expander.h"
#include "cli/console.h"
#include "cli/volume_host.h"

#include <functional>
#include <string>
#include <vector>

// Formats string-table text `id` with the values that follow.
std::string StringTableText(unsigned id, ...);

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
    // The same for an entry begun already.
    bool ReadData(const ChunkSink& sink);

    PkgContext* context() const { return context_; }
    // The system's reason for a failure that is about to be reported.
    void NoteFailure(int error) { host_.NoteFailure(error); }
    TerminalPrompter& prompter() { return prompter_; }

private:
    TerminalPrompter prompter_;
    VolumeMap volumes_;
    VolumeHost host_;
    PkgScopedHost current_;  // while the session lives; the context is closed before it ends
    ChunkExpander expander_;
    PkgContext* context_ = nullptr;
};

#endif  // TAV_CLI_SESSION_H
