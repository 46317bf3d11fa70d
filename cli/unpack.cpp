// test and extract: the unpack run for a terminal. Every file of the list is
// read and expanded; extract writes each to the destination, with the
// overwrite question, the names checked, the dates restored, the progress
// bar and Ctrl-C as a confirmed Cancel.
#include "cli/commands.h"
#include "cli/dos_time.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "cli/system_host.h"
#include "cli/write_behind.h"

#include <cstdio>

namespace {

// The unpack run's own texts in the string table.
constexpr unsigned kIdsCompleted = 1004;       // "Unpackage Completed."
constexpr unsigned kIdsOverwrite = 1013;       // "File %s already exists. ..."
constexpr unsigned kIdsCancelled = 1017;       // "Unpackaging of files was cancelled."
constexpr unsigned kIdsNoDirectory = 1018;     // "The directory %s does not exist. ..."
constexpr unsigned kIdsDirectoryFailed = 1046; // "Error occured creating directory %s."

void PrintLine(const std::string& line) {
    ClearStatusLine();
    std::printf("%s\n", Printable(line).c_str());
    std::fflush(stdout);
}

std::string Count(unsigned n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The end of a run cancelled by the user (Ctrl-C, a signal, a No to Retry).
int Cancelled() {
    ClearStatusLine();
    PkgMessage(nullptr, PKG_IDS_UNPACKAGE, kIdsCancelled, PKG_MB_OK);
    return kExitFailed;
}

// A file whose data the package does not hold whole: what it got, said at
// the end of the run so that it is not taken for a whole file.
struct Damaged {
    std::string name;
    uint64_t bytes;
    uint32_t size;
    bool kept;  // an existing file that stays as it was
};

void SayDamaged(const std::vector<Damaged>& damaged) {
    for (const Damaged& d : damaged) {
        const std::string held = std::to_string(d.bytes) + " of " + std::to_string(d.size) + " bytes";
        PrintMessage(d.kept ? d.name + " is kept as it was: the package holds only " + held
                            : d.name + " is incomplete: " + held);
    }
}

// A plain name of the list, plain too as the system spells it (a code page
// may give a byte of a name the meaning of a separator), whose every
// character is one of the package's code page, so that it converts both ways.
bool IsPlainName(const char* name) {
    const std::string converted = FromPackageText(name);
    return PkgIsPlainName(name) && PkgIsPlainName(converted) &&
           ToPackageText(converted.c_str()) == name;
}

// What the overwrite question answers, as its four buttons do.
// The policy of the run is kAsk, kYesToAll or kNoToAll.
enum class Overwrite { kAsk, kYes, kNo, kYesToAll, kNoToAll, kFailed };

Overwrite AskOverwrite(TerminalPrompter& prompter, const std::string& path) {
    PrintMessage(StringTableText(kIdsOverwrite, path.c_str()));
    if (!prompter.interactive()) {
        PrintMessage("no terminal to answer: give --overwrite=always or --overwrite=never");
        return Overwrite::kFailed;
    }
    for (;;) {
        std::fputs("[y]es, [n]o, ye[s] to all, n[o] to all (Enter: no): ", stderr);
        std::fflush(stderr);
        std::string a;
        if (!ReadAnswer(&a)) return Overwrite::kFailed;
        if (a.empty() || a == "n" || a == "no") return Overwrite::kNo;
        if (a == "y" || a == "yes") return Overwrite::kYes;
        if (a == "s" || a == "all") return Overwrite::kYesToAll;
        if (a == "o" || a == "none") return Overwrite::kNoToAll;
    }
}

// The destination: made after asking, unless it exists.
bool MakeDestination(TerminalPrompter& prompter, const std::string& destination, bool yes) {
    if (IsDirectory(destination, true)) return true;
    if (!yes) {
        const int answer = PkgMessage(nullptr, PKG_IDS_UNPACKAGE, kIdsNoDirectory,
                                      PKG_MB_YESNO | PKG_MB_ICONQUESTION, destination.c_str());
        if (answer != PKG_IDYES) {
            if (!prompter.interactive()) PrintMessage("no terminal to answer: give --yes");
            return false;
        }
    }
    std::string failed;
    if (MakeDirectories(destination, &failed)) return true;
    PkgMessage(nullptr, PKG_IDS_PACKAGE, kIdsDirectoryFailed, PKG_MB_ICONHAND, failed.c_str());
    return false;
}

struct Counts {
    unsigned written = 0, skipped = 0, failed = 0;
    uint64_t writtenKB = 0;
};

// Writes one file of the list; false when the run ends (the user was told).
// A file whose data is damaged goes into *damaged.
bool ExtractFile(ReadSession& session, WriteBehind& writer, uint32_t index, const PkgFileItem& item,
                 const std::string& path, bool replacing, Progress& progress,
                 std::vector<Damaged>* damaged) {
    PkgContext* context = session.context();
    if (IsDirectory(path, false)) {
        PkgContextMessage(context, PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
        return false;
    }
    // The package is read as from a removable drive: a failed write may be
    // tried again once the user has made room.
    OutputFile output(writer, [&] {
        // Asked on the thread whose write fell short, straight after it.
        session.NoteFailure(LastSystemError());
        return PkgContextMessage(context, PKG_IDS_WRITE_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL,
                                 path.c_str()) == PKG_IDOK;
    });
    if (!PkgBeginEntry(context, PkgFileEntryId(index), 1)) return false;
    if (!output.Open(path, replacing)) {
        PkgContextMessage(context, PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
        return false;
    }
    uint64_t bytes = 0;
    bool tooLong = false, writeFailed = false;
    const bool read = session.ReadData([&](const char* data, unsigned length) {
        if (Interrupted()) return false;
        // Data past the size the list gives the file is corrupt: the chunk
        // that goes past it is not written, and the run ends.
        if (bytes + length > item.size) {
            tooLong = true;
            return false;
        }
        if (!output.Write(data, length)) {
            writeFailed = true;
            return false;
        }
        bytes += length;
        progress.Add(Kilobytes(length));
        return true;
    });
    if (Interrupted() || writeFailed) return false;
    if (!read || bytes != item.size || tooLong) {
        if (read || tooLong)
            PkgContextMessage(context, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, path.c_str());
        // What a new file got stays; an existing one is left as it was.
        damaged->push_back({path, bytes, item.size, replacing});
        return false;
    }
    if (!output.Flush()) return false;
    if (!output.Commit(DosToLocalTime(item.date, item.time))) {
        PkgContextMessage(context, PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunTest(const Arguments& args) {
    const bool quiet = args.Has("-q");
    InstallInterruptHandler();
    ReadSession session;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled() : kExitFailed;
    // The first failure ends the test, as it ends an extraction: after a
    // failure of the library the package's position is lost.
    std::vector<Damaged> damaged;
    bool ok = true;
    for (uint32_t i = 0; i < files.size() && ok && !Interrupted(); ++i) {
        const std::string name = FromPackageText(files[i].name);
        uint64_t bytes = 0;
        bool tooLong = false;
        const bool read = session.ReadEntry(PkgFileEntryId(i), [&](const char*, unsigned length) {
            // Past the listed size the data is corrupt whatever follows.
            if (bytes + length > files[i].size) {
                tooLong = true;
                return false;
            }
            bytes += length;
            return !Interrupted();
        });
        if (Interrupted()) break;
        ok = read && bytes == files[i].size;
        if (!ok) {
            if (read || tooLong)
                PkgContextMessage(session.context(), PKG_IDS_CORRUPT, PKG_MB_ICONHAND, name.c_str());
            damaged.push_back({name, bytes, files[i].size, false});
        }
        if (!quiet || !ok) PrintLine(name + ": " + (ok ? "OK" : "FAILED"));
    }
    if (Interrupted()) return Cancelled();
    SayDamaged(damaged);
    if (!ok) {
        if (!quiet) PrintLine("Testing stopped at an error.");
        return kExitFailed;
    }
    if (!session.EveryVolumeRead()) return kExitFailed;
    if (!quiet)
        PrintLine(files.size() == 1 ? "The 1 file is OK."
                                    : "All " + std::to_string(files.size()) + " files are OK.");
    return kExitOk;
}

int RunExtract(const Arguments& args) {
    const std::string mode = args.Value("--overwrite", "ask");
    Overwrite policy;
    if (mode == "ask") policy = Overwrite::kAsk;
    else if (mode == "always") policy = Overwrite::kYesToAll;
    else if (mode == "never") policy = Overwrite::kNoToAll;
    else return UsageError(args, "--overwrite takes ask, always or never");
    const bool quiet = args.Has("-q");
    const std::string destination = args.Value("-C", ".");
    if (destination.empty()) return UsageError(args, "-C needs a directory");

    InstallInterruptHandler();
    ReadSession session;
    if (!MakeDestination(session.prompter(), destination, args.Has("--yes")))
        return Interrupted() ? Cancelled() : kExitFailed;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled() : kExitFailed;

    uint32_t totalKB = 0;
    for (const PkgFileItem& f : files) totalKB += Kilobytes(f.size);
    Progress progress(totalKB, !quiet && StatusLineWanted());
    progress.Add(0);

    Counts counts;
    std::vector<Damaged> damaged;
    bool ok = true;
    WriteBehind writer;
    for (uint32_t i = 0; i < files.size() && ok && !Interrupted(); ++i) {
        const PkgFileItem& item = files[i];
        if (!IsPlainName(item.name)) {
            PkgContextMessage(session.context(), PKG_IDS_BAD_NAME, PKG_MB_ICONHAND,
                              FromPackageText(item.name).c_str());
            ok = false;
            break;
        }
        const std::string path = PkgPathIn(destination, FromPackageText(item.name));
        const bool exists = PathExists(path);
        Overwrite answer = Overwrite::kYes;
        if (exists) {
            answer = policy == Overwrite::kAsk ? AskOverwrite(session.prompter(), path) : policy;
            // "to all" answers stand for the rest of the run.
            if (answer == Overwrite::kYesToAll || answer == Overwrite::kNoToAll) policy = answer;
        }
        if (answer == Overwrite::kFailed) {
            ok = false;
        } else if (answer == Overwrite::kNo || answer == Overwrite::kNoToAll) {
            ++counts.skipped;
            progress.Add(Kilobytes(item.size));
            if (!quiet) PrintLine(" skipped: " + path);
        } else {
            if (!quiet) PrintLine(" writing: " + path);
            ok = ExtractFile(session, writer, i, item, path, exists, progress, &damaged);
            if (ok) {
                ++counts.written;
                counts.writtenKB += Kilobytes(item.size);
            } else {
                ++counts.failed;
            }
        }
    }
    ClearStatusLine();
    if (Interrupted()) return Cancelled();
    SayDamaged(damaged);
    if (ok && !session.EveryVolumeRead()) ok = false;
    // What this run did, also when it failed.
    if (!quiet || !ok)
        PrintLine((ok ? StringTableText(kIdsCompleted) + " " : std::string()) +
                  Count(counts.written, "file") + " written, " + std::to_string(counts.skipped) +
                  " skipped, " + std::to_string(counts.failed) + " failed, " +
                  std::to_string(counts.writtenKB) + " KB written.");
    return ok ? kExitOk : kExitFailed;
}
