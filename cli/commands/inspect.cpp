// list and info: what a package holds. list reads only the file list; info
// reads every entry to the end, to count the volumes it spans, and shows
// what it read when the reading stops before the end.
#include "cli/commands/commands.h"
#include "engine/dos_time.h"
#include "cli/terminal/json.h"
#include "cli/commands/name_pattern.h"
#include "cli/media/session.h"
#include "package/hosts/system_host.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace {

// Decodes the summary from the current header block. The copy is cut to the smaller of the block's
// size and the buffer's, so a longer block cannot overrun it, and the decoder is told how many
// bytes it really has.
PkgSummary Summary(PkgContext* context) {
    uint8_t block[PKG_LONG_RECORD_SIZE] = {};
    const uint16_t size =
        context->headerBlockSize < sizeof block ? context->headerBlockSize : uint16_t(sizeof block);
    PkgGetHeaderBlock(context, block, size);
    return PkgDecodeSummary(block, size);
}

}  // namespace

// Prints the chosen files as JSON or as a table. An unreadable file list ends the run before
// anything is listed, whereas a false result from SayUnmatched only changes the exit code, after
// the listing is out.
int RunList(const Arguments& args) {
    ReadSession session;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files)) return kExitFailed;
    const PkgSummary summary = Summary(session.context());
    NameFilter filter(args.Values("--filter"));
    // These are indices into `files`, not copies, so `files` must stay unchanged while they are in
    // use.
    const std::vector<uint32_t> taken = TakenFiles(files, filter);

    if (args.Has("--json")) {
        std::vector<JsonObject> listed;
        for (uint32_t i : taken) {
            const PkgFileItem& f = files[i];
            listed.push_back(JsonObject()
                                 .Add("name", FromPackageText(f.name))
                                 .Add("size", f.size)
                                 .Add("modified", DosTimeText(f.date, f.time, 'T')));
        }
        JsonObject()
            .Add("files", listed)
            .Add("requiredKB", summary.requiredKB)
            .Add("headerValue", summary.headerValue)
            .Print();
        return SayUnmatched(filter) ? kExitOk : kExitFailed;
    }

    // Sizes are 32-bit, and their sum can pass 4 GB, so the total is kept in 64 bits.
    uint64_t total = 0;
    std::printf("%10s  %-19s  %s\n", "Size", "Modified", "Name");
    std::printf("----------  -------------------  -------------\n");
    for (uint32_t i : taken) {
        const PkgFileItem& f = files[i];
        std::printf("%10" PRIu32 "  %s  %s\n", f.size, DosTimeText(f.date, f.time, ' ').c_str(),
                    Printable(FromPackageText(f.name)).c_str());
        total += f.size;
    }
    std::printf("----------                       -------------\n");
    std::printf("%10" PRIu64 "                       %zu file%s\n", total, taken.size(),
                taken.size() == 1 ? "" : "s");
    std::printf("Space required: %" PRIu32 " KB\n", summary.requiredKB);
    // Flushed so that the table is out before SayUnmatched can write anything of its own.
    std::fflush(stdout);
    return SayUnmatched(filter) ? kExitOk : kExitFailed;
}

// Reads the entries in list order until one fails, then reports whatever was learned. `complete`
// carries the result through: it starts as whether the file list was read, stops the loop when an
// entry fails, and decides the exit code in both output forms.
int RunInfo(const Arguments& args) {
    ReadSession session;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands)) return kExitFailed;
    // A failure here does not end the run: the header values can still be shown, with no entries.
    const bool listRead = session.ReadFileList(&files);
    PkgContext* context = session.context();
    // The volume header as the first volume gave it.
    const uint32_t signature1 = context->signature1, signature2 = context->signature2;
    // These values and the summary are copied before the entries are read, since reading on may
    // open further volumes and the context then no longer speaks for the first.
    const uint16_t blockSize = context->headerBlockSize;
    const uint32_t timeStamp = context->timeStamp;
    const PkgSummary summary = Summary(context);

    struct Entry {
        uint32_t id;
        std::string name;
        bool compressed;
        uint32_t chunks;
        uint64_t bytes;
    };
    std::vector<Entry> entries;
    bool complete = listRead;
    for (size_t i = 0; i < files.size() && complete; ++i) {
        Entry e = {PkgFileEntryId(uint32_t(i)), FromPackageText(files[i].name), false, 0, 0};
        // The callback only counts: the bytes are dropped, and returning true lets the reading go
        // on. An entry of two chunks, 8 and 4 bytes long, ends with chunks 2 and bytes 12.
        complete = session.ReadEntry(e.id, [&](const char*, unsigned length) {
            ++e.chunks;
            e.bytes += length;
            return true;
        });
        // Asked after ReadEntry because currentEntry describes the entry just read.
        e.compressed = context->currentEntry.compressed != 0;
        // An entry that broke off is left out, as its counts would cover only part of it.
        if (complete) entries.push_back(e);
    }
    const unsigned volumes = PkgGetVolumeIndex(context);
    // Asked only when every entry was read. It can still turn `complete` false, so a report may
    // list all the files and yet be incomplete.
    if (complete) complete = session.EveryVolumeRead();
    // 0 stands for no disk known to be missing, which is also what a complete run gives.
    const unsigned missing = complete ? 0 : session.MissingDisk();

    if (args.Has("--json")) {
        std::vector<JsonObject> listed;
        for (const Entry& e : entries)
            listed.push_back(JsonObject()
                                 .Add("id", e.id)
                                 .Add("name", e.name)
                                 .Flag("compressed", e.compressed)
                                 .Add("chunks", e.chunks)
                                 .Add("bytes", e.bytes));
        // Printed for an incomplete run too: `complete` is then false, and `entries` holds those
        // read before the stop, or none if the file list failed.
        JsonObject()
            .Add("package", PkgGetPath(context))
            .Add("headerMark", uint64_t(1))
            .Add("signature1", signature1)
            .Add("signature2", signature2)
            .Add("headerBlockSize", blockSize)
            .Add("timeStamp", timeStamp)
            .Add("headerValue", summary.headerValue)
            .Add("requiredKB", summary.requiredKB)
            .Add("volumes", volumes)
            .Add("missingDisk", missing)
            .Flag("complete", complete)
            .Add("entries", listed)
            .Print();
        return complete ? kExitOk : kExitFailed;
    }

    std::printf("Package:          %s\n", Printable(PkgGetPath(context)).c_str());
    std::printf("Header mark:      1\n");
    std::printf("Signatures:       %" PRIu32 ", %" PRIu32 "\n", signature1, signature2);
    std::printf("Header block:     %u bytes\n", unsigned(blockSize));
    std::printf("Time stamp:       %" PRIu32 " (%s)\n", timeStamp, UtcText(timeStamp).c_str());
    std::printf("Header value:     %u\n", unsigned(summary.headerValue));
    std::printf("Space required:   %" PRIu32 " KB\n", summary.requiredKB);
    // With `missing` 3 the line ends in "(reading stopped: disk #3 is missing)"; with 0 the cause
    // is not named.
    const std::string stopped =
        complete  ? ""
        : missing ? " (reading stopped: disk #" + std::to_string(missing) + " is missing)"
                  : " (reading stopped)";
    std::printf("Volumes seen:     %u%s\n", volumes, stopped.c_str());
    // The header lines above are already printed; without the list there is no count or table to
    // give.
    if (!listRead) {
        std::printf("Entries:          the file list could not be read\n");
        return kExitFailed;
    }
    // The file list is itself an entry, hence the 1: three files give 4. This counts the files
    // listed, so after an early stop the table below has fewer rows.
    std::printf("Entries:          %zu (the file list and %zu files)\n", files.size() + 1,
                files.size());
    std::printf("%10s  %-10s  %6s  %10s  %s\n", "Entry id", "Compressed", "Chunks", "Bytes",
                "Name");
    for (const Entry& e : entries)
        std::printf("%10" PRIu32 "  %-10s  %6" PRIu32 "  %10" PRIu64 "  %s\n", e.id,
                    e.compressed ? "yes" : "no", e.chunks, e.bytes, Printable(e.name).c_str());
    return complete ? kExitOk : kExitFailed;
}
