// test and extract: the unpack run for a terminal. Every file of the list is
// read and expanded; extract writes each to the destination, with the
// overwrite question, the names checked, the dates restored, the progress
// bar and Ctrl-C as a confirmed Cancel.
#include "cli/commands.h"
#include "cli/dos_time.h"
#include "cli/output_file.h"
#include "cli/progress.h"
#include "cli/salvage.h"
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

// What reading the data of the entry begun came to.
struct FileData {
    uint64_t bytes = 0;    // passed on, in order: good as far as they go
    bool tooLong = false;  // a chunk went past the listed size (it was not passed on)
    bool dataRead = false; // every chunk came, up to the entry's end
    bool ended = false;    // and the entry's end is there: the next entry can begin
    bool Whole(uint32_t size) const { return dataRead && !tooLong && bytes == size; }
};

// Reads the data of the entry begun, handing each chunk to `pass`, as far as
// the size the list gives the file: data past it is corrupt whatever
// follows, so the chunk that goes past it is not passed on.
FileData ReadFileData(ReadSession& session, uint32_t size, const ChunkSink& pass) {
    FileData d;
    d.ended = session.ReadData(
        [&](const char* data, unsigned length) {
            if (Interrupted()) return false;
            if (d.bytes + length > size) {
                d.tooLong = true;
                return false;
            }
            if (!pass(data, length)) return false;
            d.bytes += length;
            return true;
        },
        &d.dataRead);
    return d;
}

// Salvage: the fate of a file whose data was read.
Fate FateOf(const FileData& d, uint32_t size) {
    return d.Whole(size) ? Fate::kWhole : d.bytes > 0 ? Fate::kPartial : Fate::kLost;
}

// Salvage: after the file at wanted[k] whose reading went wrong, the position
// in `wanted` of the next file that the package still holds (wanted.size()
// when it ends first). The files passed over, from wanted[lostFrom] on, are
// handed to `lost`.
size_t NextAfterDamage(ReadSession& session, const std::vector<uint32_t>& wanted, size_t k,
                       size_t lostFrom, const std::vector<PkgFileItem>& files,
                       const std::function<void(const PkgFileItem&)>& lost) {
    const size_t next = session.SalvageNext(k);
    for (size_t j = lostFrom; j < next; ++j) lost(files[wanted[j]]);
    return next;
}

// The files of the list, all of them.
std::vector<uint32_t> EveryFile(const std::vector<PkgFileItem>& files) {
    std::vector<uint32_t> every(files.size());
    for (uint32_t i = 0; i < every.size(); ++i) every[i] = i;
    return every;
}

// A plain name of the list whose every character is one of code page 1252,
// so that it converts both ways.
bool IsPlainName(const char* name) {
    return PkgIsPlainName(name) && ToPackageText(FromPackageText(name).c_str()) == name;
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

// Salvage: how ExtractFile places a file written in part, and what it found.
struct Salvaging {
    bool replacePartial;  // an existing NAME.partial is replaced (--overwrite=always)
    SalvageReport* report;
    bool begun = false;   // the file's entry was found
    FileData data;
};

// Salvage: the good part of a damaged file goes beside its name, under its
// name plus ".partial", never over the file of its name; false when the run
// ends (the user was told).
bool KeepPartial(ReadSession& session, OutputFile& output, const PkgFileItem& item,
                 const std::string& path, Salvaging* salvage) {
    const std::string partial = PartialName(path);
    const uint64_t bytes = salvage->data.bytes;
    if (bytes == 0 || (PathExists(partial) && !salvage->replacePartial)) {
        if (bytes != 0) PrintMessage(partial + " exists: the part of the file read is not kept");
        output.Abandon();
        salvage->report->Note(path, Fate::kLost, 0, item.size);
        return true;
    }
    if (!output.Flush()) return false;
    output.PlaceAt(partial);
    if (!output.Commit(DosToLocalTime(item.date, item.time))) {
        PkgContextMessage(session.context(), PKG_IDS_CREATE, PKG_MB_ICONHAND, partial.c_str());
        salvage->report->Note(path, Fate::kLost, 0, item.size);
        return true;
    }
    salvage->report->Note(partial, Fate::kPartial, bytes, item.size);
    return true;
}

// Writes one file of the list; false when the run ends (the user was told).
// A file whose data is damaged goes into *damaged, and ends the run unless
// salvaging: then the file is written as far as it is good (see KeepPartial),
// and *salvage says what was found.
bool ExtractFile(ReadSession& session, WriteBehind& writer, uint32_t index, const PkgFileItem& item,
                 const std::string& path, bool replacing, Progress& progress,
                 std::vector<Damaged>* damaged, Salvaging* salvage) {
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
    if (!session.BeginFile(index)) return salvage != nullptr;
    if (salvage != nullptr) salvage->begun = true;
    // Salvaging, a file is written beside its place until it is known whole.
    if (!output.Open(path, replacing || salvage != nullptr)) {
        PkgContextMessage(context, PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
        return false;
    }
    bool writeFailed = false;
    const FileData d = ReadFileData(session, item.size, [&](const char* data, unsigned length) {
        if (!output.Write(data, length)) {
            writeFailed = true;
            return false;
        }
        progress.Add(Kilobytes(length));
        return true;
    });
    if (Interrupted() || writeFailed) return false;
    if (salvage != nullptr) salvage->data = d;
    if (!d.Whole(item.size)) {
        if (salvage != nullptr) return KeepPartial(session, output, item, path, salvage);
        if (d.ended || d.tooLong)
            PkgContextMessage(context, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, path.c_str());
        // What a new file got stays; an existing one is left as it was.
        damaged->push_back({path, d.bytes, item.size, replacing});
        return false;
    }
    if (!output.Flush()) return false;
    if (!output.Commit(DosToLocalTime(item.date, item.time))) {
        PkgContextMessage(context, PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
        return false;
    }
    if (salvage != nullptr) salvage->report->Note(path, Fate::kWhole, d.bytes, item.size);
    return true;
}

// test --salvage: every file read as far as it is good, and the run goes on
// past damage to the next file the package still holds.
int SalvageTest(ReadSession& session, const std::vector<PkgFileItem>& files, bool quiet) {
    const std::vector<uint32_t> wanted = EveryFile(files);
    session.SetSalvageFiles(wanted);
    SalvageReport report;
    const auto note = [&](const PkgFileItem& item, Fate fate, uint64_t bytes) {
        const std::string name = FromPackageText(item.name);
        report.Note(name, fate, bytes, item.size);
        if (!quiet || fate != Fate::kWhole)
            PrintLine(name + ": " + (fate == Fate::kWhole ? "OK" : "FAILED"));
    };
    const auto lost = [&](const PkgFileItem& item) { note(item, Fate::kLost, 0); };
    for (size_t k = 0; k < wanted.size() && !Interrupted();) {
        const PkgFileItem& item = files[wanted[k]];
        if (!session.BeginFile(wanted[k])) {
            k = NextAfterDamage(session, wanted, k, k, files, lost);
            continue;
        }
        const FileData d = ReadFileData(session, item.size, [](const char*, unsigned) { return true; });
        if (Interrupted()) break;
        note(item, FateOf(d, item.size), d.bytes);
        k = d.ended ? k + 1 : NextAfterDamage(session, wanted, k, k + 1, files, lost);
    }
    if (Interrupted()) return Cancelled();
    if (!quiet || report.AnythingLost()) report.Print();
    return report.AnythingLost() ? kExitFailed : kExitOk;
}

}  // namespace

int RunTest(const Arguments& args) {
    const bool quiet = args.Has("-q");
    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled() : kExitFailed;
    if (session.salvage()) return SalvageTest(session, files, quiet);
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
    std::string destination = args.Value("-C", ".");
    if (destination.empty()) return UsageError(args, "-C needs a directory");

    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    if (!MakeDestination(session.prompter(), destination, args.Has("--yes")))
        return Interrupted() ? Cancelled() : kExitFailed;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled() : kExitFailed;

    uint32_t totalKB = 0;
    for (const PkgFileItem& f : files) totalKB += Kilobytes(f.size);
    Progress progress(totalKB, !quiet && StatusLineWanted());
    progress.Add(0);
    if (destination.back() != '/') destination += '/';

    Counts counts;
    std::vector<Damaged> damaged;
    SalvageReport report;
    const std::vector<uint32_t> wanted = EveryFile(files);
    session.SetSalvageFiles(wanted);
    const auto lost = [&](const PkgFileItem& item) {
        report.Note(destination + FromPackageText(item.name), Fate::kLost, 0, item.size);
        ++counts.failed;
    };
    bool ok = true;
    WriteBehind writer;
    for (size_t k = 0; k < wanted.size() && ok && !Interrupted();) {
        const uint32_t i = wanted[k];
        const PkgFileItem& item = files[i];
        size_t next = k + 1;  // salvaging, the file found after damage
        if (!IsPlainName(item.name)) {
            PkgContextMessage(session.context(), PKG_IDS_BAD_NAME, PKG_MB_ICONHAND,
                              FromPackageText(item.name).c_str());
            // Salvaging, the file is lost and the run goes on.
            ok = session.salvage();
            if (ok) report.Note(FromPackageText(item.name), Fate::kLost, 0, item.size);
            k = next;
            continue;
        }
        const std::string path = destination + FromPackageText(item.name);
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
            Salvaging salvaging{policy == Overwrite::kYesToAll, &report, false, {}};
            Salvaging* salvage = session.salvage() ? &salvaging : nullptr;
            ok = ExtractFile(session, writer, i, item, path, exists, progress, &damaged, salvage);
            const bool whole = ok && (!salvage || (salvaging.begun && salvaging.data.Whole(item.size)));
            if (ok && salvage && !salvaging.data.ended)
                next = NextAfterDamage(session, wanted, k, salvaging.begun ? k + 1 : k, files,
                                       lost);
            if (whole) {
                ++counts.written;
                counts.writtenKB += Kilobytes(item.size);
            } else if (!salvage || salvaging.begun) {
                ++counts.failed;  // a file never begun is counted as passed over
            }
        }
        k = next;
    }
    ClearStatusLine();
    if (Interrupted()) return Cancelled();
    SayDamaged(damaged);
    if (ok && !session.EveryVolumeRead()) ok = false;
    if (session.salvage()) {
        if (!quiet || report.AnythingLost()) report.Print();
        ok = ok && !report.AnythingLost();
    }
    // What this run did, also when it failed.
    if (!quiet || !ok)
        PrintLine((ok ? StringTableText(kIdsCompleted) + " " : std::string()) +
                  Count(counts.written, "file") + " written, " + std::to_string(counts.skipped) +
                  " skipped, " + std::to_string(counts.failed) + " failed, " +
                  std::to_string(counts.writtenKB) + " KB written.");
    return ok ? kExitOk : kExitFailed;
}
