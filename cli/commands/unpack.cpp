// test and extract: the unpack run for a terminal. Every file of the list is
// read and expanded; extract writes each to the destination, with the
// overwrite question, the names checked, the dates restored, the progress
// bar and Ctrl-C as a confirmed Cancel.
#include "cli/commands/commands.h"
#include "cli/commands/dos_time.h"
#include "cli/terminal/json.h"
#include "cli/commands/name_pattern.h"
#include "engine/output_file.h"
#include "cli/terminal/progress.h"
#include "cli/commands/salvage.h"
#include "cli/media/session.h"
#include "package/hosts/system_host.h"
#include "engine/entry_write.h"
#include "engine/file_behind.h"
#include "engine/listed_data.h"
#include "engine/pipeline.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

namespace {

void PrintLine(const std::string& line) {
    ClearStatusLine();
    std::printf("%s\n", Printable(line).c_str());
    std::fflush(stdout);
}

std::string Count(unsigned n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The end of a run cancelled by the user (Ctrl-C, a signal, a No to Retry).
int Cancelled(ReadSession& session) {
    ClearStatusLine();
    PkgMessage(session.host(), nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_CANCELLED, PKG_MB_OK);
    return kExitFailed;
}

// What stands under the name of a file whose data the package does not hold
// whole, once the run is done: the bytes passed on (test, --pipe), an
// existing file kept as it was, or nothing (a file that extract would have
// made).
enum class Left { kBytesPassed, kOldFile, kNothing };

// Such a file: what it got, said at the end of the run so that it is not
// taken for a whole file.
struct Damaged {
    std::string name;
    uint64_t bytes;
    uint32_t size;
    Left left;
};

// `pointToSalvage`: whether the run could have gone on with --salvage, which
// it then points to.
void SayDamaged(const std::vector<Damaged>& damaged, bool pointToSalvage) {
    for (const Damaged& d : damaged) {
        const std::string held =
            std::to_string(d.bytes) + " of " + std::to_string(d.size) + " bytes";
        static const char* const kLeft[] = {
            " is incomplete: ", " is kept as it was: the package holds only ",
            " is not written: the package holds only "};
        PrintMessage(d.name + kLeft[int(d.left)] + held);
    }
    if (!damaged.empty() && pointToSalvage)
        PrintMessage("--salvage goes on past the damage and keeps what is good of each file");
}

// What reading the data of a file of the list came to.
struct DataRead {
    bool read = false;       // the library read the entry's chunks to its end, and the end
    ListedData data;         // the bytes passed on, against the listed size
    bool allChunks = false;  // every chunk came and was taken (even if the end is damaged)
    // Salvage: all of the file, whether or not its entry's end is there.
    bool Whole() const { return allChunks && data.Complete(); }
};

// Reads the data of the entry begun, handing each chunk to `pass`, as far as
// the size the list gives the file: data past it is corrupt whatever
// follows, so the chunk that goes past it is not passed on.
DataRead ReadListedData(ReadSession& session, uint32_t size, const ChunkSink& pass) {
    DataRead r;
    r.data.Start(size);
    r.read = session.ReadData(
        [&](const char* data, unsigned length) {
            if (Interrupted() || !r.data.Fits(length) || !pass(data, length)) return false;
            r.data.Passed(length);
            return true;
        },
        &r.allChunks);
    return r;
}

// Salvage: why a file is lost whose entry was begun, or never found.
const char* const kNothingRead = "nothing of it could be had";
const char* const kNotFound = "not found past the damage";

// Salvage: the fate of a file whose data was read.
Fate FateOf(const DataRead& r) {
    return r.Whole() ? Fate::kWhole : r.data.bytes() > 0 ? Fate::kPartial : Fate::kLost;
}

// Salvage: after the file at taken[k] whose reading went wrong, the position
// in `taken` of the next file that the package still holds (taken.size()
// when it ends first). The files passed over, from taken[lostFrom] on, are
// handed to `lost`.
size_t NextAfterDamage(ReadSession& session, const std::vector<uint32_t>& taken, size_t k,
                       size_t lostFrom, const std::vector<PkgFileItem>& files,
                       const std::function<void(const PkgFileItem&)>& lost) {
    const size_t next = session.SalvageNext(k);
    for (size_t j = lostFrom; j < next; ++j) lost(files[taken[j]]);
    return next;
}

// True when the data read add up to the listed size; else the file is said
// corrupt (unless the library said why already) and noted as damaged, under
// the name shown, with what is left under it.
bool WholeData(ReadSession& session, const DataRead& r, const std::string& shown, uint32_t size,
               Left left, std::vector<Damaged>* damaged) {
    if (r.read && r.data.Complete()) return true;
    if (r.read || r.data.past())
        PkgContextMessage(session.context(), PKG_IDS_CORRUPT, PKG_MB_ICONHAND, shown.c_str());
    damaged->push_back({shown, r.data.bytes(), size, left});
    return false;
}

// Whether the files read take the reading to the package's end, where every
// volume given should have been used: files after the last one read are
// never reached (passed over by --filter, kept by --overwrite=never).
constexpr uint32_t kNoneRead = UINT32_MAX;
bool ReadsToTheEnd(const std::vector<PkgFileItem>& files, uint32_t lastRead) {
    return files.empty() || (lastRead != kNoneRead && lastRead + 1 == files.size());
}

// One file's record for --json: its name, size and what became of it.
JsonObject FileRecord(const PkgFileItem& item, const char* status) {
    return JsonObject()
        .Add("name", FromPackageText(item.name))
        .Add("size", item.size)
        .Add("status", status);
}

// What the overwrite question answers, as its four buttons do.
// The policy of the run is kAsk, kYesToAll or kNoToAll.
enum class Overwrite { kAsk, kYes, kNo, kYesToAll, kNoToAll, kFailed };

Overwrite AskOverwrite(TerminalPrompter& prompter, const std::string& path) {
    PrintMessage(StringTableText(PKG_IDS_FILE_EXISTS, path.c_str()));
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
bool MakeDestination(PkgHost* host, TerminalPrompter& prompter, const std::string& destination,
                     bool yes) {
    if (IsDirectory(destination, true)) return true;
    if (!yes) {
        const int answer = PkgMessage(host, nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_CREATE_DIRECTORY,
                                      PKG_MB_YESNO | PKG_MB_ICONQUESTION, destination.c_str());
        if (answer != PKG_IDYES) {
            if (!prompter.interactive()) PrintMessage("no terminal to answer: give --yes");
            return false;
        }
    }
    std::string failed;
    if (MakeDirectories(destination, &failed)) return true;
    PkgMessage(host, nullptr, PKG_IDS_PACKAGE, PKG_IDS_DIRECTORY_ERROR, PKG_MB_ICONHAND,
               failed.c_str());
    return false;
}

// Salvaging, a file written in part is counted apart, neither written nor
// failed, and its kilobytes with those written, so that the counts agree
// with the salvage summary: written files are the whole ones, failed the
// lost.
struct Counts {
    unsigned written = 0, partial = 0, skipped = 0, failed = 0;
    uint64_t writtenKB = 0;
};

// A place as the file system tells places apart: on Windows in any case.
std::string PlaceKey(const std::string& path) {
    return CaseTellsPlacesApart() ? path : LowerCaseName(path);
}

// Salvage: how ExtractFile places a file written in part, and what it found.
struct Salvaging {
    bool replacePartial;  // an existing NAME.partial is replaced (--overwrite=always)
    SalvageReport* report;
    // The places (PlaceKey) of the run's files: those of the files of the
    // list taken and of the partial files written. No partial file takes
    // one of them.
    std::set<std::string>* places;
    bool begun = false;  // the file's entry was found
    DataRead data;
    std::string written;  // where the file went: its path, its partial path or ""
    uint64_t kept = 0;    // the bytes of a partial file
};

// "Unable to create file %s." for a file that could not be made or put in
// place, with the system's reason.
void SayNotCreated(ReadSession& session, const std::string& path) {
    session.NoteFailure(LastSystemError());
    PkgContextMessage(session.context(), PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
}

// Salvage: where the part of the file at `path` goes, beside its name: its
// name plus ".partial", or where that is one of the run's places, the first
// NAME.n.partial that is free, said; "" when it is not kept (an existing
// NAME.partial that is not to be replaced). *replacing: something stands
// there.
std::string PartialPlace(const std::string& path, const Salvaging& salvage, bool* replacing) {
    const std::string partial = PartialName(path);
    *replacing = false;
    if (salvage.places->count(PlaceKey(partial)) == 0) {
        *replacing = PathExists(partial);
        if (!*replacing || salvage.replacePartial) return partial;
        PrintMessage(partial + " exists: the part of the file read is not kept");
        return std::string();
    }
    for (unsigned n = 2;; ++n) {
        const std::string free = PartialName(path, n);
        if (salvage.places->count(PlaceKey(free)) == 0 && !PathExists(free)) {
            PrintMessage(partial + " is a file of this run: the part of " + path +
                         " read is kept as " + free);
            return free;
        }
    }
}

// Salvage: the part of a damaged file that is good, or with `stopped` the
// part written before the run stopped (Ctrl-C, a write that failed), goes
// beside its name (see PartialPlace), never over a file of the run or of its
// name; false when the run ends (the user was told).
bool KeepPartial(ReadSession& session, OutputFile& output, const PkgFileItem& item,
                 const std::string& path, Salvaging* salvage, bool stopped) {
    if (!stopped && !output.Flush()) stopped = true;
    output.StopWriting();
    const uint64_t bytes = output.Length();
    bool replacing = false;
    const std::string place = bytes == 0 ? std::string() : PartialPlace(path, *salvage, &replacing);
    std::string why = bytes == 0 ? kNothingRead : PartialName(path) + " exists";
    if (!place.empty()) {
        output.PlaceAt(place, replacing);
        if (output.Commit(DosToLocalTime(item.date, item.time))) {
            salvage->places->insert(PlaceKey(place));
            salvage->report->Note(place, Fate::kPartial, bytes, item.size);
            salvage->written = place;
            salvage->kept = bytes;
            // A cancelled run ends with no summary.
            if (Interrupted())
                PrintMessage(place + " keeps the " + std::to_string(bytes) + " of " +
                             std::to_string(item.size) + " bytes written before the run stopped");
            return !stopped;
        }
        SayNotCreated(session, place);
        why = place + " could not be made";
    }
    output.Abandon();
    salvage->report->Note(path, Fate::kLost, 0, item.size, why);
    return !stopped;
}

// The file read last, whose last bytes are still being written while the
// next file is read and expanded (see FileBehind): it takes its name once
// they are written and it is dated, and the run is told whether it did.
// The session's BeforeMessage finishes it before any message, so that a
// failed write's question comes before anything said of the next file.
class ExtractedFile : public FileBehind::File {
public:
    // Told whether the file was written and put in place.
    using Done = std::function<void(bool written)>;

    ExtractedFile(std::unique_ptr<OutputFile> output, ReadSession& session, std::string path,
                  std::time_t modified, Done done)
        : output_(std::move(output)),
          session_(session),
          path_(std::move(path)),
          modified_(modified),
          done_(std::move(done)) {}
    bool Retry() override { return output_->Retry(); }
    bool Complete(bool written) override {
        if (written && !output_->Commit(modified_)) {
            SayNotCreated(session_, path_);
            written = false;
        }
        done_(written);
        return written;
    }

private:
    std::unique_ptr<OutputFile> output_;
    ReadSession& session_;
    std::string path_;
    std::time_t modified_;
    Done done_;
};

// The terminal's side of a file's chunks: Ctrl-C, and the progress bar.
class TerminalObserver : public EntryWrite::Observer {
public:
    explicit TerminalObserver(Progress& progress) : progress_(progress) {}
    bool Stopped() override { return Interrupted(); }
    void Written(unsigned length) override { progress_.Add(Kilobytes(length)); }

private:
    Progress& progress_;
};

// Writes one file of the list; false when the run ends (the user was told).
// A whole file is left to `behind` to finish, which tells `done` (see
// FileBehind). A file whose data is damaged goes into *damaged, and ends the
// run unless salvaging: then the file is written as far as it is good (see
// KeepPartial), finished here, and *salvage says what was found.
bool ExtractFile(ReadSession& session, WriteBehind& writer, FileBehind& behind, uint32_t index,
                 const PkgFileItem& item, const std::string& path, bool replacing,
                 Progress& progress, std::vector<Damaged>* damaged, Salvaging* salvage,
                 ExtractedFile::Done done) {
    PkgContext* context = session.context();
    if (IsDirectory(path, false)) {
        PkgContextMessage(context, PKG_IDS_CREATE, PKG_MB_ICONHAND, path.c_str());
        PrintMessage(path + ": a directory of that name stands there");
        return false;
    }
    // The package is read as from a removable drive: a failed write may be
    // tried again once the user has made room.
    auto file = std::make_unique<OutputFile>(writer, [&session, context, path] {
        // Asked on the thread whose write fell short, straight after it.
        session.NoteFailure(LastSystemError());
        return PkgContextMessage(context, PKG_IDS_WRITE_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL,
                                 path.c_str()) == PKG_IDOK;
    });
    OutputFile& output = *file;
    if (!session.BeginFile(index)) return salvage != nullptr;
    if (salvage != nullptr) salvage->begun = true;
    if (!output.Open(path, replacing)) {
        SayNotCreated(session, path);
        return false;
    }
    // The file behind is finished before this file's bytes would wait for
    // the writer, which would then ask about that file's failed write as
    // this one's (see EntryWrite).
    TerminalObserver observer(progress);
    EntryWrite entry(output, behind, observer, item.size);
    DataRead r;
    r.read = session.ReadData(
        [&entry](const char* data, unsigned length) { return entry.Take(data, length); },
        &r.allChunks);
    r.data = entry.data();
    const bool writeFailed = entry.beforeFailed() || entry.refused();
    // Also when this file's reading stopped before its data: the file
    // behind is finished before this one is abandoned, which would drop what
    // is left to write. Begun after a file that failed, this one never was,
    // for the user.
    if (!behind.Finish()) return false;
    // Stopped or damaged, the file does not take its name: what stood there
    // stays as it was.
    const bool stopped = Interrupted() || writeFailed;
    if (salvage != nullptr) {
        salvage->data = r;
        if (stopped || !r.Whole())
            return KeepPartial(session, output, item, path, salvage, stopped);
    } else if (stopped || !WholeData(session, r, path, item.size,
                                     replacing ? Left::kOldFile : Left::kNothing, damaged)) {
        return false;
    }
    if (salvage == nullptr) {
        file->End();
        behind.Take(std::make_unique<ExtractedFile>(
            std::move(file), session, path, DosToLocalTime(item.date, item.time), std::move(done)));
        return true;
    }
    if (!output.Flush()) return KeepPartial(session, output, item, path, salvage, true);
    if (!output.Commit(DosToLocalTime(item.date, item.time))) {
        SayNotCreated(session, path);
        return false;
    }
    salvage->report->Note(path, Fate::kWhole, r.data.bytes(), item.size);
    salvage->written = path;
    return true;
}

// test --salvage: every file taken read as far as it is good, and the run
// goes on past damage to the next file the package still holds. The status,
// once the run is done.
int SalvageTest(ReadSession& session, const std::vector<PkgFileItem>& files,
                const std::vector<uint32_t>& taken, bool quiet, bool json) {
    session.SetSalvageFiles(taken);
    SalvageReport report;
    std::vector<JsonObject> records;
    // With -q the summary alone names each file that is not whole, and why.
    const auto note = [&](const PkgFileItem& item, Fate fate, uint64_t bytes, const char* why) {
        const std::string name = FromPackageText(item.name);
        report.Note(name, fate, bytes, item.size, why);
        static const char* const kStatus[] = {"ok", "partial", "lost"};
        records.push_back(FileRecord(item, kStatus[int(fate)]).Add("bytes", bytes));
        if (!json && !quiet) PrintLine(name + ": " + (fate == Fate::kWhole ? "OK" : "FAILED"));
    };
    const auto lost = [&](const PkgFileItem& item) { note(item, Fate::kLost, 0, kNotFound); };
    for (size_t k = 0; k < taken.size() && !Interrupted();) {
        const PkgFileItem& item = files[taken[k]];
        if (!session.BeginFile(taken[k])) {
            k = NextAfterDamage(session, taken, k, k, files, lost);
            continue;
        }
        const DataRead r =
            ReadListedData(session, item.size, [](const char*, unsigned) { return true; });
        if (Interrupted()) break;
        note(item, FateOf(r), r.data.bytes(), kNothingRead);
        k = r.read ? k + 1 : NextAfterDamage(session, taken, k, k + 1, files, lost);
    }
    if (Interrupted()) return Cancelled(session);
    if (json)
        JsonObject().Add("files", records).Flag("complete", !report.AnythingLost()).Print();
    else if (!quiet || report.AnythingLost())
        report.Print(quiet);
    return report.AnythingLost() ? kExitFailed : kExitOk;
}

// Standard output for the bytes of the files, several chunks a write.
void SetBinaryOutput() {
    SetBinaryMode(stdout);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// extract --pipe: the file's bytes to standard output, after those of the
// files before it; false when the run ends (the user was told).
bool PipeFile(ReadSession& session, uint32_t index, const PkgFileItem& item,
              std::vector<Damaged>* damaged) {
    PkgContext* context = session.context();
    if (!session.BeginFile(index)) return false;
    bool writeFailed = false;
    const DataRead r = ReadListedData(session, item.size, [&](const char* data, unsigned length) {
        if (std::fwrite(data, 1, length, stdout) == length) return true;
        writeFailed = true;
        return false;
    });
    if (!writeFailed && std::fflush(stdout) != 0) writeFailed = true;
    if (writeFailed) {
        session.NoteFailure(LastSystemError());
        PkgContextMessage(context, PKG_IDS_WRITE, PKG_MB_ICONHAND, "standard output");
        return false;
    }
    return !Interrupted() && WholeData(session, r, FromPackageText(item.name), item.size,
                                       Left::kBytesPassed, damaged);
}

// The place of a file of the list, or "" when its name is not plain: its
// name (with --lowercase in lower case) in the destination.
std::string PlaceOf(const std::string& destination, const PkgFileItem& item, bool lowercase) {
    if (!IsPlainName(item.name)) return std::string();
    const std::string shown = FromPackageText(item.name);
    return PkgPathIn(destination, lowercase ? LowerCaseName(shown) : shown);
}

// A file of the list lost, as the summary names it: the place it would have
// had, or, where its name names none in the destination, the name itself,
// said to be no path, before `why` it was lost.
void NoteLost(SalvageReport& report, const std::string& place, const PkgFileItem& item,
              const std::string& why) {
    if (place.empty())
        report.Note(FromPackageText(item.name), Fate::kLost, 0, item.size,
                    "not a valid file name; " + why);
    else
        report.Note(place, Fate::kLost, 0, item.size, why);
}

// The place a file of the list is written to, or "" when its name is
// refused (said): a name that leaves the destination, or with --lowercase
// one that is the lower case of a name met before in this run (one file
// would replace the other).
std::string OutputPath(ReadSession& session, const std::string& destination,
                       const PkgFileItem& item, bool lowercase, std::set<std::string>* lowered) {
    const std::string shown = FromPackageText(item.name);
    const std::string place = PlaceOf(destination, item, lowercase);
    if (place.empty()) {
        PkgContextMessage(session.context(), PKG_IDS_BAD_NAME, PKG_MB_ICONHAND, shown.c_str());
        return std::string();
    }
    if (!lowercase) return place;
    const std::string name = LowerCaseName(shown);
    if (!lowered->insert(name).second) {
        PkgContextMessage(session.context(), PKG_IDS_BAD_NAME, PKG_MB_ICONHAND, name.c_str());
        PrintMessage("(" + Printable(shown) + " is " + Printable(name) +
                     " in lower case, and a file of that name came before it)");
        return std::string();
    }
    return place;
}

}  // namespace

int RunTest(const Arguments& args) {
    const bool quiet = args.Has("-q");
    const bool json = args.Has("--json");
    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled(session) : kExitFailed;
    NameFilter filter(args.Values("--filter"));
    const std::vector<uint32_t> taken = TakenFiles(files, filter);
    if (session.salvage()) {
        const int status = SalvageTest(session, files, taken, quiet, json);
        return filter.SayUnmatched() ? status : kExitFailed;
    }
    // The first failure ends the test, as it ends an extraction: after a
    // failure of the library the package's position is lost. Files not
    // taken are passed over, their chunks neither read nor expanded.
    std::vector<Damaged> damaged;
    std::vector<JsonObject> records;
    uint32_t lastRead = kNoneRead;
    bool ok = true;
    for (size_t k = 0; k < taken.size() && ok && !Interrupted(); ++k) {
        const PkgFileItem& item = files[taken[k]];
        lastRead = taken[k];
        const std::string name = FromPackageText(item.name);
        const auto any = [](const char*, unsigned) { return true; };
        const DataRead r =
            session.BeginFile(taken[k]) ? ReadListedData(session, item.size, any) : DataRead();
        if (Interrupted()) break;
        ok = WholeData(session, r, name, item.size, Left::kBytesPassed, &damaged);
        records.push_back(FileRecord(item, ok ? "ok" : "failed"));
        if (!json && (!quiet || !ok)) PrintLine(name + ": " + (ok ? "OK" : "FAILED"));
    }
    if (Interrupted()) return Cancelled(session);
    SayDamaged(damaged, true);
    const bool matched = filter.SayUnmatched();
    const bool everyVolume = !ok || !ReadsToTheEnd(files, lastRead) || session.EveryVolumeRead();
    if (json) JsonObject().Add("files", records).Flag("complete", ok && everyVolume).Print();
    if (!ok) {
        if (!quiet && !json) PrintLine("Testing stopped at an error.");
        return kExitFailed;
    }
    if (!everyVolume) return kExitFailed;
    if (!quiet && !json && !taken.empty())
        PrintLine(taken.size() == 1 ? "The 1 file is OK."
                                    : "All " + std::to_string(taken.size()) + " files are OK.");
    return matched ? kExitOk : kExitFailed;
}

int RunExtract(const Arguments& args) {
    const std::string mode = args.Value("--overwrite", "ask");
    Overwrite policy;
    if (mode == "ask")
        policy = Overwrite::kAsk;
    else if (mode == "always")
        policy = Overwrite::kYesToAll;
    else if (mode == "never")
        policy = Overwrite::kNoToAll;
    else
        return UsageError(args, "--overwrite takes ask, always or never");
    const bool quiet = args.Has("-q");
    const bool pipe = args.Has("--pipe");
    const bool json = args.Has("--json");
    const bool lowercase = args.Has("--lowercase");
    const std::string destination = args.Value("-C", ".");
    if (destination.empty()) return UsageError(args, "-C needs a directory");
    if (pipe && (args.Has("-C") || args.Has("--overwrite") || args.Has("--yes") || lowercase ||
                 json || args.Has("--salvage")))
        return UsageError(args,
                          "--pipe writes no file, only the bytes to standard output: "
                          "it takes no -C, --overwrite, --yes, --lowercase, --json or "
                          "--salvage");

    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    if (!pipe &&
        !MakeDestination(session.host(), session.prompter(), destination, args.Has("--yes")))
        return Interrupted() ? Cancelled(session) : kExitFailed;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled(session) : kExitFailed;
    NameFilter filter(args.Values("--filter"));
    const std::vector<uint32_t> taken = TakenFiles(files, filter);

    uint32_t totalKB = 0;
    for (uint32_t i : taken) totalKB += Kilobytes(files[i].size);
    // Standard output holds the file lines and the summary, or the JSON, or
    // with --pipe the bytes alone.
    const bool lines = !quiet && !json && !pipe;
    Progress progress(totalKB, !quiet && !pipe && StatusLineWanted());
    progress.Add(0);
    if (pipe) SetBinaryOutput();

    Counts counts;
    std::vector<Damaged> damaged;
    std::vector<JsonObject> records;
    WriteBehind writer(session.helpers(), WriteOutput);
    FileBehind behind(writer);
    const auto note = [&](const PkgFileItem& item, const std::string& path, const char* status) {
        // A name refused has no path.
        if (json)
            records.push_back(path.empty() ? FileRecord(item, status)
                                           : FileRecord(item, status).Add("path", path));
    };
    // A file extracted, whole or failed.
    const auto record = [&](const PkgFileItem& item, const std::string& path, bool whole) {
        note(item, path, whole ? "written" : "failed");
        if (!whole) {
            ++counts.failed;
            return;
        }
        ++counts.written;
        counts.writtenKB += Kilobytes(item.size);
    };
    SalvageReport report;
    session.SetSalvageFiles(taken);
    // Passed over, a file's name was never checked: one that names no file
    // in the destination names no path.
    const auto lost = [&](const PkgFileItem& item) {
        const std::string place = PlaceOf(destination, item, lowercase);
        NoteLost(report, place, item, kNotFound);
        note(item, place, "lost");
        ++counts.failed;
    };
    std::set<std::string> places;
    if (session.salvage())
        for (uint32_t i : taken) {
            const std::string place = PlaceOf(destination, files[i], lowercase);
            if (!place.empty()) places.insert(PlaceKey(place));
        }
    std::set<std::string> lowered;
    uint32_t lastRead = kNoneRead;
    bool ok = true;
    session.SetBeforeMessage([&behind] { return behind.Finish(); });
    for (size_t k = 0; k < taken.size() && ok && !Interrupted();) {
        const uint32_t i = taken[k];
        const PkgFileItem& item = files[i];
        size_t next = k + 1;  // salvaging, the file found after damage
        if (pipe) {
            lastRead = i;
            ok = PipeFile(session, i, item, &damaged);
            k = next;
            continue;
        }
        const std::string path = OutputPath(session, destination, item, lowercase, &lowered);
        const bool exists = !path.empty() && PathExists(path);
        // Only a file read at once, of which nothing is said before its data,
        // is read while the one before is still being written: whatever the
        // run says or notes of a file comes after what became of that one.
        const bool atOnce = !path.empty() && !lines && (!exists || policy == Overwrite::kYesToAll);
        if (!atOnce && !behind.Finish()) {
            ok = false;
            break;
        }
        if (path.empty()) {
            ++counts.failed;
            // Salvaging, the file is lost and the run goes on.
            ok = session.salvage();
            note(item, path, ok ? "lost" : "failed");
            // Refused, the name is said alone, never as a path.
            if (ok)
                report.Note(FromPackageText(item.name), Fate::kLost, 0, item.size,
                            "its name is refused");
            k = next;
            continue;
        }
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
            note(item, path, "skipped");
            progress.Add(Kilobytes(item.size));
            if (lines) PrintLine(" skipped: " + path);
        } else {
            if (lines) PrintLine(" writing: " + path);
            lastRead = i;
            Salvaging salvaging{policy == Overwrite::kYesToAll, &report, &places, false, {}, {}, 0};
            Salvaging* salvage = session.salvage() ? &salvaging : nullptr;
            const auto written = [&record, &item, path](bool whole) { record(item, path, whole); };
            ok = ExtractFile(session, writer, behind, i, item, path, exists, progress, &damaged,
                             salvage, written);
            if (!salvage) {
                // A whole file is recorded once finished; a file begun
                // after one that failed, not at all.
                if (!ok && behind.Finish()) record(item, path, false);
            } else if (ok && salvaging.begun && salvaging.data.Whole()) {
                record(item, path, true);
            } else {
                // Its entry was not read to its end: where the damage cut it
                // off says nothing of the volumes after it.
                lastRead = kNoneRead;
                if (!salvaging.written.empty()) {
                    note(item, salvaging.written, "partial");
                    ++counts.partial;
                    counts.writtenKB += Kilobytes(uint32_t(salvaging.kept));
                } else if (salvaging.begun) {
                    // A file never begun is noted once it is passed over.
                    note(item, path, "lost");
                    ++counts.failed;
                }
            }
            if (ok && salvage && !salvaging.data.read)
                next = NextAfterDamage(session, taken, k, salvaging.begun ? k + 1 : k, files, lost);
        }
        k = next;
    }
    // Before the run's end is said.
    if (!behind.Finish()) ok = false;
    session.SetBeforeMessage(nullptr);
    ClearStatusLine();
    if (Interrupted()) return Cancelled(session);
    SayDamaged(damaged, !pipe);
    if (ok && ReadsToTheEnd(files, lastRead) && !session.EveryVolumeRead()) ok = false;
    const bool matched = filter.SayUnmatched();
    if (session.salvage()) {
        if (!json && (!quiet || report.AnythingLost())) report.Print(quiet);
        ok = ok && !report.AnythingLost();
    }
    // What this run did, also when it failed.
    if (json) {
        JsonObject summary;
        summary.Add("files", records).Add("written", counts.written);
        if (session.salvage()) summary.Add("partial", counts.partial);
        summary.Add("skipped", counts.skipped)
            .Add("failed", counts.failed)
            .Add("writtenKB", counts.writtenKB)
            .Flag("complete", ok)
            .Print();
    } else if (!pipe && (!quiet || !ok || !matched)) {
        const std::string partial =
            session.salvage() ? std::to_string(counts.partial) + " partial, " : std::string();
        PrintLine((ok && matched ? StringTableText(PKG_IDS_COMPLETED) + " " : std::string()) +
                  Count(counts.written, "file") + " written, " + partial +
                  std::to_string(counts.skipped) + " skipped, " + std::to_string(counts.failed) +
                  (session.salvage() ? " lost, " : " failed, ") + std::to_string(counts.writtenKB) +
                  " KB written.");
    }
    return ok && matched ? kExitOk : kExitFailed;
}
