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
    // Begins the entry of file `index` of the list, unless SalvageNext has
    // begun it.
    bool BeginFile(uint32_t index);
    // ReadEntry for an entry begun already. *dataWhole, when given: every
    // chunk up to the entry's end came and was taken (even if the entry end
    // itself is damaged).
    bool ReadData(const ChunkSink& sink, bool* dataWhole = nullptr);
    // Salvage: after a file of `wanted` (indexes of the list, in its order)
    // whose reading failed or came short, at position `failed`, begins the
    // next file of them that the package still holds; its position in
    // `wanted`, or wanted.size() when the package ends first. The files
    // between are lost.
    size_t SalvageNext(const std::vector<uint32_t>& wanted, size_t failed);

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
    bool salvage_ = false;
    // The file whose entry was begun last, and whether SalvageNext began it.
    uint32_t begun_ = UINT32_MAX;
    bool foundBegun_ = false;
};

#endif  // TAV_CLI_SESSION_H
