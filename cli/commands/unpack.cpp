// test and extract: the unpack run for a terminal, a front end of the
// engine's (engine/unpack.h). Every file taken is read and expanded; extract
// writes each to the destination, with the overwrite question, the names
// checked, the dates restored, the progress bar and Ctrl-C as a confirmed
// Cancel; test reads them; extract --pipe passes their bytes to standard
// output.
#include "cli/commands/commands.h"
#include "cli/commands/fixity_run.h"
#include "cli/commands/name_pattern.h"
#include "cli/commands/salvage.h"
#include "cli/media/session.h"
#include "package/hosts/system_host.h"
#include "cli/terminal/json.h"
#include "cli/terminal/progress.h"
#include "engine/unpack.h"

#include <cstdio>
#include <string>
#include <vector>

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

// One file's record for --json: its name, size and what became of it.
JsonObject FileRecord(const PkgFileItem& item, const char* status) {
    return JsonObject()
        .Add("name", FromPackageText(item.name))
        .Add("size", item.size)
        .Add("status", status);
}

Overwrite AskOverwrite(TerminalPrompter& prompter, const std::string& path) {
    PrintMessage(StringTableText(PKG_IDS_FILE_EXISTS, path.c_str()));
    if (!prompter.interactive()) {
        PrintMessage("no terminal to answer: give --overwrite=always or --overwrite=never");
        return Overwrite::kStop;
    }
    for (;;) {
        std::fputs("[y]es, [n]o, ye[s] to all, n[o] to all (Enter: no): ", stderr);
        std::fflush(stderr);
        std::string a;
        if (!ReadAnswer(&a)) return Overwrite::kStop;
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

// Standard output for the bytes of the files, several chunks a write.
void SetBinaryOutput() {
    SetBinaryMode(stdout);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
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


// What the run does with each file: extract writes it, test reads it, and
// extract --pipe passes its bytes to standard output.
enum class Mode { kExtract, kTest, kPipe };

// The terminal's side of the run: Ctrl-C, the progress bar, the names as
// the system spells them, the overwrite question, each file's line and
// record, the damaged files and the salvage summary; the fixity records
// of each file's bytes and outcome.
class TerminalObserver : public UnpackObserver {
public:
    TerminalObserver(ReadSession& session, const std::vector<PkgFileItem>& files, Mode mode,
                     bool quiet, bool json, class Progress* progress, FixityRecorder& fixity)
        : session_(session),
          files_(files),
          fixity_(fixity),
          mode_(mode),
          quiet_(quiet),
          json_(json),
          lines_(mode == Mode::kExtract && !quiet && !json),
          progress_(progress) {}

    bool Stopped() override { return Interrupted(); }
    void Progress(unsigned bytes) override {
        if (progress_ != nullptr) progress_->Add(Kilobytes(bytes));
    }
    // A name whose every character is one of the package's code page, so
    // that it converts both ways.
    bool NameOf(const char* listed, std::string* name) override {
        *name = FromPackageText(listed);
        return ToPackageText(name->c_str()) == listed;
    }
    std::string LowerCase(const std::string& name) override { return LowerCaseName(name); }
    bool Announces() const override { return lines_; }
    void Beginning(uint32_t, const std::string& path) override {
        if (lines_) PrintLine(" writing: " + path);
    }
    Overwrite AskOverwrite(const std::string& path) override {
        return ::AskOverwrite(session_.prompter(), path);
    }
    // The package is read as from a removable drive: a failed write may be
    // tried again once the user has made room. Asked straight after it.
    bool RetryWrite(const std::string& path) override {
        session_.NoteFailure(LastSystemError());
        return PkgContextMessage(session_.context(), PKG_IDS_WRITE_RETRY,
                                 PKG_MB_ICONHAND | PKG_MB_OKCANCEL, path.c_str()) == PKG_IDOK;
    }
    void SystemFailed() override { session_.NoteFailure(LastSystemError()); }
    void Say(const std::string& text) override { PrintMessage(Printable(text)); }
    bool Data(uint32_t, const char* data, unsigned length) override {
        fixity_.Chunk(data, length);
        if (mode_ != Mode::kPipe || std::fwrite(data, 1, length, stdout) == length) return true;
        return PipeFailed();
    }
    bool DataEnd(uint32_t index) override {
        fixity_.DataRead(index);
        return mode_ != Mode::kPipe || std::fflush(stdout) == 0 || PipeFailed();
    }
    void Outcome(const FileOutcome& o) override;

    const Counts& counts() const { return counts_; }
    const std::vector<Damaged>& damaged() const { return damaged_; }
    std::vector<JsonObject>& records() { return records_; }
    SalvageReport& report() { return report_; }

private:
    bool PipeFailed() {
        session_.NoteFailure(LastSystemError());
        PkgContextMessage(session_.context(), PKG_IDS_WRITE, PKG_MB_ICONHAND, "standard output");
        return false;
    }
    // A file extracted: its fixity, its digests' line, and its record for
    // --json, with its path (a name refused has none).
    void Note(const PkgFileItem& item, const std::string& path, const char* status) {
        fixity_.Outcome(item, path, status);
        if (lines_ && fixity_.wanted() && std::string(status) != "skipped")
            PrintLine("  " + path + ":" + fixity_.DigestText(item));
        if (json_)
            records_.push_back(fixity_.AddDigests(
                path.empty() ? FileRecord(item, status)
                             : FileRecord(item, status).Add("path", path),
                item));
    }
    void Tested(const FileOutcome& o, const PkgFileItem& item);

    ReadSession& session_;
    const std::vector<PkgFileItem>& files_;
    FixityRecorder& fixity_;
    const Mode mode_;
    const bool quiet_;
    const bool json_;
    // Extract's lines on standard output: each file written or skipped.
    const bool lines_;
    class Progress* progress_;
    Counts counts_;
    std::vector<Damaged> damaged_;
    std::vector<JsonObject> records_;
    SalvageReport report_;
};

void TerminalObserver::Tested(const FileOutcome& o, const PkgFileItem& item) {
    const std::string name = FromPackageText(item.name);
    const bool ok = o.became == Became::kWhole;
    if (session_.salvage()) {
        // With -q the summary alone names each file that is not whole, and why.
        static const char* const kStatus[] = {"ok", "partial", "lost"};
        const Fate fate = ok ? Fate::kWhole : o.became == Became::kPartial ? Fate::kPartial
                                                                          : Fate::kLost;
        report_.Note(name, fate, o.bytes, item.size, o.why);
        fixity_.Outcome(item, name, kStatus[int(fate)]);
        records_.push_back(fixity_.AddDigests(
            FileRecord(item, kStatus[int(fate)]).Add("bytes", o.bytes), item));
    } else {
        if (o.damaged) damaged_.push_back({name, o.bytes, item.size, Left::kBytesPassed});
        fixity_.Outcome(item, name, ok ? "ok" : "failed");
        records_.push_back(fixity_.AddDigests(FileRecord(item, ok ? "ok" : "failed"), item));
    }
    // Salvaging, -q leaves the lines to the summary.
    if (!json_ && (!quiet_ || (!ok && !session_.salvage())))
        PrintLine(name + ": " + (ok ? "OK" : "FAILED") + fixity_.DigestText(item));
}

void TerminalObserver::Outcome(const FileOutcome& o) {
    const PkgFileItem& item = files_[o.index];
    if (mode_ == Mode::kPipe) {
        if (o.damaged)
            damaged_.push_back({FromPackageText(item.name), o.bytes, item.size, Left::kBytesPassed});
        return;
    }
    if (mode_ == Mode::kTest) return Tested(o, item);
    const bool salvage = session_.salvage();
    switch (o.became) {
    case Became::kWhole:
        if (salvage) report_.Note(o.path, Fate::kWhole, o.bytes, item.size);
        Note(item, o.path, "written");
        ++counts_.written;
        counts_.writtenKB += Kilobytes(item.size);
        break;
    case Became::kSkipped:
        ++counts_.skipped;
        Note(item, o.path, "skipped");
        Progress(item.size);
        if (lines_) PrintLine(" skipped: " + o.path);
        break;
    case Became::kPartial:
        report_.Note(o.path, Fate::kPartial, o.bytes, item.size);
        Note(item, o.path, "partial");
        ++counts_.partial;
        counts_.writtenKB += Kilobytes(uint32_t(o.bytes));
        break;
    case Became::kLost:
        NoteLost(report_, o.path, item, o.why);
        Note(item, o.path, "lost");
        ++counts_.failed;
        break;
    case Became::kRefused:
        ++counts_.failed;
        // Salvaging, the file is lost and the run goes on; refused, the
        // name is said alone, never as a path.
        Note(item, o.path, salvage ? "lost" : "failed");
        if (salvage)
            report_.Note(FromPackageText(item.name), Fate::kLost, 0, item.size, o.why);
        break;
    case Became::kFailed:
        ++counts_.failed;
        Note(item, o.path, salvage ? "lost" : "failed");
        if (o.damaged)
            damaged_.push_back(
                {o.path, o.bytes, item.size, o.replacing ? Left::kOldFile : Left::kNothing});
        break;
    }
}

}  // namespace

int RunTest(const Arguments& args) {
    const bool quiet = args.Has("-q");
    const bool json = args.Has("--json");
    FixityRecorder fixity;
    std::string wrong;
    if (!fixity.Configure(args, &wrong)) return UsageError(args, wrong);
    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled(session) : kExitFailed;
    fixity.Attach(session.context(), files);
    NameFilter filter(args.Values("--filter"));
    const std::vector<uint32_t> taken = TakenFiles(files, filter);
    TerminalObserver observer(session, files, Mode::kTest, quiet, json, nullptr, fixity);
    UnpackOptions options;
    options.write = false;
    options.salvage = session.salvage();
    Unpack run(session.reader(), files, taken, options, observer);
    const UnpackResult result = run.Run();
    if (Interrupted()) return Cancelled(session);
    const bool recorded = fixity.Write(".", args);
    if (session.salvage()) {
        const SalvageReport& report = observer.report();
        if (json)
            JsonObject()
                .Add("files", observer.records())
                .Flag("complete", !report.AnythingLost())
                .Print();
        else if (!quiet || report.AnythingLost())
            report.Print(quiet);
        const int status = report.AnythingLost() ? kExitFailed : kExitOk;
        return SayUnmatched(filter) && recorded ? status : kExitFailed;
    }
    const bool ok = result.ok;
    SayDamaged(observer.damaged(), true);
    const bool matched = SayUnmatched(filter);
    const bool everyVolume = !ok || !result.readsToTheEnd || session.EveryVolumeRead();
    if (json)
        JsonObject().Add("files", observer.records()).Flag("complete", ok && everyVolume).Print();
    if (!ok) {
        if (!quiet && !json) PrintLine("Testing stopped at an error.");
        return kExitFailed;
    }
    if (!everyVolume) return kExitFailed;
    if (!quiet && !json && !taken.empty())
        PrintLine(taken.size() == 1 ? "The 1 file is OK."
                                    : "All " + std::to_string(taken.size()) + " files are OK.");
    return matched && recorded ? kExitOk : kExitFailed;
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
    FixityRecorder fixity;
    std::string wrong;
    if (!fixity.Configure(args, &wrong)) return UsageError(args, wrong);

    InstallInterruptHandler();
    ReadSession session;
    session.SetSalvage(args.Has("--salvage"));
    if (!pipe &&
        !MakeDestination(session.host(), session.prompter(), destination, args.Has("--yes")))
        return Interrupted() ? Cancelled(session) : kExitFailed;
    std::vector<PkgFileItem> files;
    if (!session.Open(args.operands) || !session.ReadFileList(&files))
        return Interrupted() ? Cancelled(session) : kExitFailed;
    fixity.Attach(session.context(), files);
    NameFilter filter(args.Values("--filter"));
    const std::vector<uint32_t> taken = TakenFiles(files, filter);

    uint32_t totalKB = 0;
    for (uint32_t i : taken) totalKB += Kilobytes(files[i].size);
    // Standard output holds the file lines and the summary, or the JSON, or
    // with --pipe the bytes alone.
    Progress progress(totalKB, !quiet && !pipe && StatusLineWanted());
    progress.Add(0);
    if (pipe) SetBinaryOutput();

    TerminalObserver observer(session, files, pipe ? Mode::kPipe : Mode::kExtract, quiet, json,
                              &progress, fixity);
    UnpackOptions options;
    options.destination = destination;
    options.write = !pipe;
    options.overwrite = policy;
    options.lowercase = lowercase;
    options.salvage = session.salvage();
    Unpack run(session.reader(), files, taken, options, observer);
    // The file behind is finished before any message, so that a failed
    // write's question comes before anything said of the next file.
    session.SetBeforeMessage([&run] { return run.FinishBehind(); });
    const UnpackResult result = run.Run();
    session.SetBeforeMessage(nullptr);
    ClearStatusLine();
    if (Interrupted()) return Cancelled(session);
    bool ok = result.ok;
    if (!fixity.Write(destination, args)) ok = false;
    SayDamaged(observer.damaged(), !pipe);
    if (ok && result.readsToTheEnd && !session.EveryVolumeRead()) ok = false;
    const bool matched = SayUnmatched(filter);
    SalvageReport& report = observer.report();
    if (session.salvage()) {
        if (!json && (!quiet || report.AnythingLost())) report.Print(quiet);
        ok = ok && !report.AnythingLost();
    }
    // What this run did, also when it failed.
    const Counts& counts = observer.counts();
    if (json) {
        JsonObject summary;
        summary.Add("files", observer.records()).Add("written", counts.written);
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
