#include "engine/unpack.h"

#include "engine/file_behind.h"
#include "engine/listed_data.h"

#include <cctype>
#include <set>

namespace {

constexpr uint32_t kNoneRead = UINT32_MAX;
// Salvage: why a file is lost whose entry was begun, or never found.
const char* const kNothingRead = "nothing of it could be had";
const char* const kNotFound = "not found past the damage";

// What reading the data of a file of the list came to.
struct DataRead {
    bool read = false;       // the entry's chunks were read to its end, and the end
    ListedData data;         // the bytes passed on, against the listed size
    bool allChunks = false;  // every chunk came and was taken (even if the end is damaged)
    bool refused = false;    // the program's data hook refused a chunk (said)
    bool writeFailed = false;  // a write of it, or of the file behind, failed (said)
    // Salvage: all of the file, whether or not its entry's end is there.
    bool Whole() const { return allChunks && data.Complete(); }
};

// The chunks of one file of the list on their way to its output file: each
// taken only within the size the list gives the file (ListedData), passed to
// the program (its data hook), after the file behind is finished when the
// chunk would wait for the writer's full ring (FileBehind::BeforeWrite), so
// that a failed write of that file is asked about as its own, then written
// behind and counted for the program's progress. A run that writes no file
// (a test, a pipe) passes the chunks alone. All on the reader's thread.
class EntryWrite {
public:
    // The chunks of file `index` of the list, of `size` bytes; `output` and
    // `behind` null: no file is written.
    EntryWrite(OutputFile* output, FileBehind* behind, UnpackObserver& observer, uint32_t index,
               uint32_t size)
        : output_(output), behind_(behind), observer_(observer), index_(index) {
        data_.Start(size);
    }

    // Takes one chunk: false when it is not taken, and the reading stops.
    bool Take(const char* data, unsigned length) {
        if (observer_.Stopped() || !data_.Fits(length)) return false;
        if (!observer_.Data(index_, data, length)) {
            passRefused_ = true;
            return false;
        }
        if (behind_ != nullptr && !behind_->BeforeWrite(length)) {
            beforeFailed_ = true;
            return false;
        }
        if (output_ != nullptr && !output_->Write(data, length)) {
            refused_ = true;
            return false;
        }
        data_.Passed(length);
        observer_.Progress(length);
        return true;
    }

    // Finishes the file behind now (as the expander's `meanwhile`: while
    // the last chunks of this one are expanded), quietly once this one's
    // write failed or the run was stopped.
    void FinishBehind() {
        if (behind_ != nullptr && !behind_->Finish(refused_ || observer_.Stopped()))
            beforeFailed_ = true;
    }

    // The chunks taken, against the listed size.
    const ListedData& data() const { return data_; }
    // The file behind failed (the user was told): the run ends there.
    bool beforeFailed() const { return beforeFailed_; }
    // A write of this file failed and was not to be tried again (the user
    // was told).
    bool refused() const { return refused_; }
    // The observer's data hook refused a chunk (it said why).
    bool passRefused() const { return passRefused_; }

private:
    OutputFile* output_;
    FileBehind* behind_;
    UnpackObserver& observer_;
    const uint32_t index_;
    ListedData data_;
    bool beforeFailed_ = false;
    bool refused_ = false;
    bool passRefused_ = false;
};

}  // namespace

std::string UnpackObserver::LowerCase(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::time_t UnpackObserver::Modified(const PkgFileItem& item, int) {
    return DosToLocalTime(item.date, item.time);
}

std::string PartialName(const std::string& path, unsigned n) {
    return path + (n == 1 ? "" : "." + std::to_string(n)) + ".partial";
}

struct Unpack::Run_ {
    Run_(EntryReader& reader, const std::vector<PkgFileItem>& files, std::vector<uint32_t> taken,
         UnpackOptions options, UnpackObserver& observer)
        : reader(reader),
          files(files),
          taken(std::move(taken)),
          o(std::move(options)),
          observer(observer),
          writer(reader.helpers(), WriteOutput),
          behind(writer),
          policy(o.overwrite) {}

    PkgContext* context() const { return reader.context(); }
    void Message(unsigned id, const std::string& subject) {
        PkgContextMessage(context(), id, PKG_MB_ICONHAND, subject.c_str());
    }
    // "Unable to create file %s." for a file that could not be made or put
    // in place, with the system's reason.
    void SayNotCreated(const std::string& path) {
        observer.SystemFailed();
        if (FinishBehind()) Message(PKG_IDS_CREATE, path);
    }
    bool FinishBehind(bool quiet = false) { return behind.Finish(quiet); }
    void Tell(uint32_t index, Became became, const std::string& path, uint64_t bytes = 0,
              const std::string& why = std::string()) {
        FileOutcome outcome;
        outcome.index = index;
        outcome.became = became;
        outcome.path = path;
        outcome.bytes = bytes;
        outcome.why = why;
        observer.Outcome(outcome);
    }
    // A place as the file system tells places apart: on Windows in any case.
    std::string PlaceKey(const std::string& path) {
        return CaseTellsPlacesApart() ? path : observer.LowerCase(path);
    }

    // The name of a file of the list as shown, and its place, or "" when
    // its name is not plain (or with the destination too long a path): its
    // name (in lower case, asked) in the destination.
    std::string PlaceOf(const PkgFileItem& item, std::string* shown);
    // PlaceOf, said when refused, or with `lowercase` when it is the lower
    // case of a name met before in this run (one file would replace the other).
    std::string OutputPath(const PkgFileItem& item);

    UnpackResult Run();
    // Reads the data of the file begun, passing it on as far as the size
    // the list gives it, and writing it to `output` when given.
    DataRead ReadData(uint32_t index, const PkgFileItem& item, OutputFile* output);
    // The data of a file read without writing (test, a pipe) add up to its
    // size; else it is said corrupt (unless the reader or the program said
    // why already).
    bool WholeData(const DataRead& r, const std::string& shown);
    // Writes one file of the list; false when the run ends (the user was
    // told). The outcome of a file that fails is left in *failed.
    struct Salvaging;
    class Behind;
    bool Extract(uint32_t index, const PkgFileItem& item, const std::string& path,
                 bool replacing, int made, FileOutcome* failed, Salvaging* salvage);
    std::string PartialPlace(const std::string& path, bool* replacing);
    bool KeepPartial(OutputFile& output, uint32_t index, const PkgFileItem& item,
                     const std::string& path, Salvaging* salvage, bool stopped);
    // Salvage: after the file at taken[k] whose reading went wrong, the
    // position of the next file the package still holds; the files passed
    // over, from taken[lostFrom] on, are lost.
    size_t NextAfterDamage(size_t k, size_t lostFrom);
    void ExtractAll(UnpackResult* result);
    void TestAll(UnpackResult* result);
    void SalvageTest(UnpackResult* result);

    EntryReader& reader;
    const std::vector<PkgFileItem>& files;
    const std::vector<uint32_t> taken;
    const UnpackOptions o;
    UnpackObserver& observer;
    WriteBehind writer;
    FileBehind behind;
    std::unique_ptr<MakeAhead> maker;
    Overwrite policy;
    std::set<std::string> lowered;
    // Salvage: the places (PlaceKey) of the run's files, those of the files
    // taken and of the partial files written; no partial file takes one.
    std::set<std::string> places;
};

// Salvage: what Extract found of a file.
struct Unpack::Run_::Salvaging {
    bool begun = false;  // the file's entry was found
    DataRead data;
    std::string written;  // where the file went: its path, its partial path or ""
};

// The file read last, whose last bytes are still being written while the
// next file is read and expanded (see FileBehind): it is dated and takes its
// name once they are written, and the observer is told what became of it.
class Unpack::Run_::Behind : public FileBehind::File {
public:
    Behind(Unpack::Run_& run, std::unique_ptr<OutputFile> output, uint32_t index,
               std::string path)
        : run_(run), output_(std::move(output)), index_(index), path_(std::move(path)) {}
    bool Retry() override { return output_->Retry(); }
    bool Complete(bool written) override {
        const PkgFileItem& item = run_.files[index_];
        if (written && !output_->Commit(run_.observer.Modified(item, output_->file()))) {
            run_.observer.SystemFailed();
            run_.Message(PKG_IDS_CREATE, path_);
            written = false;
        }
        run_.Tell(index_, written ? Became::kWhole : Became::kFailed, path_,
                  written ? item.size : 0);
        return written;
    }

private:
    Unpack::Run_& run_;
    std::unique_ptr<OutputFile> output_;
    uint32_t index_;
    std::string path_;
};

std::string Unpack::Run_::PlaceOf(const PkgFileItem& item, std::string* shown) {
    std::string name;
    const bool spelled = observer.NameOf(item.name, &name);
    if (shown != nullptr) *shown = name;
    // A code page may give a byte of a name the meaning of a separator: the
    // name is plain in the list and as the system spells it.
    if (!spelled || !PkgIsPlainName(item.name) || !PkgIsPlainName(name)) return std::string();
    const std::string place = PkgPathIn(o.destination, o.lowercase ? observer.LowerCase(name) : name);
    if (o.longestPath != 0 && place.size() > o.longestPath) return std::string();
    return place;
}

std::string Unpack::Run_::OutputPath(const PkgFileItem& item) {
    std::string shown;
    const std::string place = PlaceOf(item, &shown);
    if (place.empty()) {
        if (FinishBehind()) Message(PKG_IDS_BAD_NAME, shown);
        return std::string();
    }
    if (!o.lowercase) return place;
    const std::string name = observer.LowerCase(shown);
    if (!lowered.insert(name).second) {
        if (FinishBehind()) Message(PKG_IDS_BAD_NAME, name);
        observer.Say("(" + shown + " is " + name +
                     " in lower case, and a file of that name came before it)");
        return std::string();
    }
    return place;
}

DataRead Unpack::Run_::ReadData(uint32_t index, const PkgFileItem& item, OutputFile* output) {
    DataRead r;
    EntryWrite entry(output, output != nullptr ? &behind : nullptr, observer, index, item.size);
    // The file before is completed while the last chunks of this one are
    // expanded: its last bytes were handed over a whole file ago.
    r.allChunks = reader.ReadChunks(
        [&entry](const char* data, unsigned length) { return entry.Take(data, length); },
        [&entry] { entry.FinishBehind(); });
    r.read = r.allChunks && reader.End();
    r.data = entry.data();
    r.refused = entry.passRefused() || !observer.DataEnd(index);
    r.writeFailed = entry.beforeFailed() || entry.refused();
    return r;
}

bool Unpack::Run_::WholeData(const DataRead& r, const std::string& shown) {
    if (r.refused) return false;
    if (r.read && r.data.Complete()) return true;
    if (r.read || r.data.past()) Message(PKG_IDS_CORRUPT, shown);
    return false;
}

std::string Unpack::Run_::PartialPlace(const std::string& path, bool* replacing) {
    const std::string partial = PartialName(path);
    *replacing = false;
    if (places.count(PlaceKey(partial)) == 0) {
        *replacing = PathExists(partial);
        if (!*replacing || policy == Overwrite::kYesToAll) return partial;
        observer.Say(partial + " exists: the part of the file read is not kept");
        return std::string();
    }
    for (unsigned n = 2;; ++n) {
        const std::string free = PartialName(path, n);
        if (places.count(PlaceKey(free)) == 0 && !PathExists(free)) {
            observer.Say(partial + " is a file of this run: the part of " + path +
                         " read is kept as " + free);
            return free;
        }
    }
}

// Salvage: the part of a damaged file that is good, or with `stopped` the
// part written before the run stopped (Ctrl-C, a write that failed), goes
// beside its name (see PartialPlace), never over a file of the run or of its
// name; false when the run ends (the user was told).
bool Unpack::Run_::KeepPartial(OutputFile& output, uint32_t index, const PkgFileItem& item,
                               const std::string& path, Salvaging* salvage, bool stopped) {
    if (!stopped && !output.Flush()) stopped = true;
    output.StopWriting();
    const uint64_t bytes = output.Length();
    bool replacing = false;
    const std::string place = bytes == 0 ? std::string() : PartialPlace(path, &replacing);
    std::string why = bytes == 0 ? kNothingRead : PartialName(path) + " exists";
    if (!place.empty()) {
        output.PlaceAt(place, replacing);
        if (output.Commit(observer.Modified(item, output.file()))) {
            places.insert(PlaceKey(place));
            salvage->written = place;
            // A stopped run ends with no summary.
            if (observer.Stopped())
                observer.Say(place + " keeps the " + std::to_string(bytes) + " of " +
                             std::to_string(item.size) + " bytes written before the run stopped");
            Tell(index, Became::kPartial, place, bytes);
            return !stopped;
        }
        SayNotCreated(place);
        why = place + " could not be made";
    }
    output.Abandon();
    Tell(index, Became::kLost, path, 0, why);
    return !stopped;
}

bool Unpack::Run_::Extract(uint32_t index, const PkgFileItem& item, const std::string& path,
                           bool replacing, int made, FileOutcome* failed, Salvaging* salvage) {
    failed->index = index;
    failed->became = Became::kFailed;
    failed->path = path;
    failed->replacing = replacing;
    if (made < 0 && IsDirectory(path, false)) {
        if (FinishBehind()) Message(PKG_IDS_CREATE, path);
        observer.Say(path + ": a directory of that name stands there");
        return false;
    }
    auto file = std::make_unique<OutputFile>(
        writer, [this, path] { return observer.RetryWrite(path); }, o.newFile);
    if (made >= 0) file->Adopt(made, path);
    if (!reader.BeginFile(index)) {
        file->Discard();
        return salvage != nullptr;
    }
    if (salvage != nullptr) salvage->begun = true;
    // A read-only attribute of a file to be replaced goes with the old file
    // when the new one takes its place; a new file has none. Either is made
    // new: what stands at the path now is not the run's to write.
    if (file->file() < 0 && !file->Make(path, replacing)) {
        SayNotCreated(path);
        return false;
    }
    file->Begin();
    const DataRead r = ReadData(index, item, file.get());
    // Before anything more is said: the file before is whole (or its failure
    // said), quietly once this one's write failed or the run was stopped.
    // When it fails, the run ends there and nothing of this file stays.
    bool stopped = observer.Stopped() || r.writeFailed || r.refused;
    if (!FinishBehind(stopped)) {
        file->Discard();
        return false;
    }
    failed->bytes = r.data.bytes();
    if (salvage != nullptr) {
        salvage->data = r;
        if (stopped || !r.Whole()) return KeepPartial(*file, index, item, path, salvage, stopped);
        if (!file->Flush()) return KeepPartial(*file, index, item, path, salvage, true);
        if (!file->Commit(observer.Modified(item, file->file()))) {
            SayNotCreated(path);
            return false;
        }
        salvage->written = path;
        Tell(index, Became::kWhole, path, r.data.bytes());
        return true;
    }
    if (!stopped && r.read && r.data.Complete()) {
        file->End();
        behind.Take(std::make_unique<Behind>(*this, std::move(file), index, path));
        return true;
    }
    // A file made in place keeps what was written of it: the bytes handed
    // over are written first, asking again when a write falls short (not
    // after a failure told already, nor after a stop).
    const bool written = o.newFile != NewFile::kInPlace || stopped ? true : file->Flush();
    if (stopped) file->StopWriting();
    // Stopped or damaged, the file does not take its name: what stood there
    // stays as it was.
    if (!stopped) {
        failed->damaged = true;
        if (written && (r.read || r.data.past())) Message(PKG_IDS_CORRUPT, path);
    }
    return false;
}

size_t Unpack::Run_::NextAfterDamage(size_t k, size_t lostFrom) {
    const size_t next = reader.SalvageNext(k);
    for (size_t j = lostFrom; j < next; ++j) {
        // Passed over, a file's name was never checked: one that names no
        // file in the destination names no path.
        const std::string place = o.write ? PlaceOf(files[taken[j]], nullptr) : std::string();
        Tell(taken[j], Became::kLost, place, 0, kNotFound);
    }
    return next;
}

void Unpack::Run_::ExtractAll(UnpackResult* result) {
    if (o.newFile == NewFile::kInPlace && o.madeAhead > 0) maker = std::make_unique<MakeAhead>();
    if (o.salvage)
        for (uint32_t i : taken) {
            const std::string place = PlaceOf(files[i], nullptr);
            if (!place.empty()) places.insert(PlaceKey(place));
        }
    uint32_t lastRead = kNoneRead;
    bool ok = true;
    for (size_t k = 0; k < taken.size() && ok && !observer.Stopped();) {
        const uint32_t i = taken[k];
        const PkgFileItem& item = files[i];
        size_t next = k + 1;  // salvaging, the file found after damage
        const std::string path = OutputPath(item);
        if (!path.empty()) observer.Placed(i, path);
        // A new file is made in its place ahead of the run where none
        // stands; one call both asks and makes (see CreateNewFile).
        int made = -1;
        bool exists = false;
        if (!path.empty() && maker) {
            bool takenName = false;
            made = maker->Take(i, path, &takenName);
            exists = made < 0 && FileStands(path, takenName);
        } else if (!path.empty()) {
            exists = PathExists(path);
        }
        // Only a file read at once, of which nothing is said before its data,
        // is read while the one before is still being written: whatever the
        // run says or asks of a file comes after what became of that one.
        const bool atOnce = !path.empty() && !observer.Announces() &&
                            (!exists || policy == Overwrite::kYesToAll);
        if (!atOnce && !FinishBehind()) {
            ok = false;
            break;
        }
        if (path.empty()) {
            // Salvaging, the file is lost and the run goes on.
            ok = o.salvage;
            Tell(i, Became::kRefused, path, 0, "its name is refused");
            k = next;
            continue;
        }
        Overwrite answer = Overwrite::kYes;
        if (exists) {
            answer = policy == Overwrite::kAsk ? observer.AskOverwrite(path) : policy;
            // "to all" answers stand for the rest of the run.
            if (answer == Overwrite::kYesToAll || answer == Overwrite::kNoToAll) policy = answer;
        }
        if (answer == Overwrite::kStop || answer == Overwrite::kAsk) {
            ok = false;
            break;
        }
        if (answer == Overwrite::kNo || answer == Overwrite::kNoToAll) {
            FileOutcome skipped;
            skipped.index = i;
            skipped.became = Became::kSkipped;
            skipped.path = path;
            skipped.replacing = true;
            observer.Outcome(skipped);
            k = next;
            continue;
        }
        observer.Beginning(i, path);
        lastRead = i;
        // The next files are made while this one is written, once this one
        // stands: a next file of the same name is then found to exist.
        if (maker)
            for (size_t n = k + 1; n < taken.size() && n <= k + o.madeAhead; ++n) {
                const std::string place = maker->Asked(taken[n]) ? std::string()
                                                                 : PlaceOf(files[taken[n]], nullptr);
                if (!place.empty()) maker->Make(taken[n], place);
            }
        Salvaging salvaging;
        Salvaging* salvage = o.salvage ? &salvaging : nullptr;
        FileOutcome failed;
        ok = Extract(i, item, path, exists, made, &failed, salvage);
        if (!salvage) {
            // A whole file is told once finished; a file begun after one
            // that failed, not at all.
            if (!ok && FinishBehind()) observer.Outcome(failed);
        } else if (!(ok && salvaging.begun && salvaging.data.Whole())) {
            // Its entry was not read to its end: where the damage cut it
            // off says nothing of the volumes after it.
            lastRead = kNoneRead;
            // A file never begun is told once it is passed over; one that
            // could not be made, here.
            if (!ok && salvaging.begun && salvaging.written.empty()) observer.Outcome(failed);
        }
        if (ok && salvage && !salvaging.data.read)
            next = NextAfterDamage(k, salvaging.begun ? k + 1 : k);
        k = next;
    }
    // Before the run's end is said.
    if (!FinishBehind()) ok = false;
    result->ok = ok;
    result->readsToTheEnd =
        files.empty() || (lastRead != kNoneRead && lastRead + 1 == files.size());
}

void Unpack::Run_::TestAll(UnpackResult* result) {
    // The first failure ends the run: after a failure of the library the
    // package's position is lost. Files not taken are passed over, their
    // chunks neither read nor expanded.
    uint32_t lastRead = kNoneRead;
    bool ok = true;
    for (size_t k = 0; k < taken.size() && ok && !observer.Stopped(); ++k) {
        const uint32_t i = taken[k];
        const PkgFileItem& item = files[i];
        lastRead = i;
        std::string shown;
        observer.NameOf(item.name, &shown);
        const DataRead r = reader.BeginFile(i) ? ReadData(i, item, nullptr) : DataRead();
        if (observer.Stopped()) break;
        ok = WholeData(r, shown);
        FileOutcome outcome;
        outcome.index = i;
        outcome.became = ok ? Became::kWhole : Became::kFailed;
        outcome.bytes = r.data.bytes();
        outcome.damaged = !ok && !r.refused;
        observer.Outcome(outcome);
    }
    result->ok = ok;
    result->readsToTheEnd =
        files.empty() || (lastRead != kNoneRead && lastRead + 1 == files.size());
}

void Unpack::Run_::SalvageTest(UnpackResult* result) {
    for (size_t k = 0; k < taken.size() && !observer.Stopped();) {
        const uint32_t i = taken[k];
        const PkgFileItem& item = files[i];
        if (!reader.BeginFile(i)) {
            k = NextAfterDamage(k, k);
            continue;
        }
        const DataRead r = ReadData(i, item, nullptr);
        if (observer.Stopped()) break;
        const Became fate = r.Whole()              ? Became::kWhole
                            : r.data.bytes() > 0 ? Became::kPartial
                                                 : Became::kLost;
        Tell(i, fate, std::string(), r.data.bytes(), fate == Became::kLost ? kNothingRead : "");
        k = r.read ? k + 1 : NextAfterDamage(k, k + 1);
    }
    result->ok = true;
}

UnpackResult Unpack::Run_::Run() {
    UnpackResult result;
    reader.SetSalvageFiles(taken);
    if (!o.write)
        o.salvage ? SalvageTest(&result) : TestAll(&result);
    else
        ExtractAll(&result);
    result.stopped = observer.Stopped();
    return result;
}

Unpack::Unpack(EntryReader& reader, const std::vector<PkgFileItem>& files,
               std::vector<uint32_t> taken, UnpackOptions options, UnpackObserver& observer)
    : run_(std::make_unique<Run_>(reader, files, std::move(taken), std::move(options), observer)) {}

Unpack::~Unpack() = default;

UnpackResult Unpack::Run() { return run_->Run(); }

bool Unpack::FinishBehind() { return run_->FinishBehind(); }
