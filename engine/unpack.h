// The engine: one unpack run over a package's file list, beneath every
// program that unpacks (tavpkg's extract and test, the Windows driver, and
// any front end that needs no terminal and no window). This is the engine's
// one public header; the others under engine/ are its parts.
//
// How the data flows. The program opens the package (its host answers the
// library's questions: the next disk, a retry, an abort) and reads the file
// list; it gives the run an EntryReader on the open package, the list, the
// files it takes (--filter is the program's) and its options, and answers
// an UnpackObserver. For each file taken, in the list's order, the run
//   1. checks the name: a plain name, as the system spells it
//      (UnpackObserver::NameOf), in lower case on request, where no name
//      met before in the run has the same lower case, and a path that fits;
//   2. asks what stands there: an existing file is replaced only as the
//      overwrite policy says (kAsk asks AskOverwrite; a "to all" answer
//      stands for the rest of the run);
//   3. begins the file's entry (EntryReader::BeginFile) and makes its
//      output file (OutputFile: tavpkg's through a temporary file, the
//      driver's in its place, made ahead of the run on a thread of its own);
//   4. reads the entry's chunks: they are expanded ahead of the reader on
//      the helper threads (ChunkExpander), passed in order to the
//      observer's Data hook (hashing, a pipe, a test need nothing else),
//      and, when the run writes, to the writer behind it (EntryWrite,
//      WriteBehind), never past the size the list gives the file;
//   5. tells what became of the file (Outcome): whole files once their last
//      bytes are written, dated and in place (FileBehind), the others at
//      once. Salvaging, a damaged file keeps what is good of it beside its
//      name (NAME.partial), the files that the damage swallowed are lost,
//      and the run goes on with the next file the package still holds.
//
// Which thread owns what. The caller's thread owns the run: the package,
// every question and message, each file made, dated and put in place, and
// every call of the observer. The helper threads (at most the processors
// to spare, none when the reader is made without threads) expand chunks
// and write the files' bytes, each owning only the slot it has claimed;
// MakeAhead's thread makes the next new files of the driver. A run without
// threads does all of it on the caller's thread, in the same order.
#ifndef TAV_ENGINE_UNPACK_H
#define TAV_ENGINE_UNPACK_H

#include "engine/dos_time.h"
#include "engine/entry_reader.h"
#include "engine/output_file.h"
#include "package/package.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// What to do with a file that stands where a file of the list goes: as the
// run's policy (kAsk, kYesToAll, kNoToAll) and as an answer to AskOverwrite.
enum class Overwrite { kAsk, kYes, kNo, kYesToAll, kNoToAll, kStop };

struct UnpackOptions {
    // Where the files go; with `write` false (test, a pipe, reading a file
    // into memory) nothing is written and the bytes go to Data alone.
    std::string destination = ".";
    bool write = true;
    Overwrite overwrite = Overwrite::kNoToAll;
    bool lowercase = false;  // each name in lower case (UnpackObserver::LowerCase)
    // Go on past damage, keeping what is good of each file (the reader
    // salvages too: see EntryReader::SetSalvage).
    bool salvage = false;
    NewFile newFile = NewFile::kThroughTemporary;
    // The files made ahead of the one written (in place only): 0 for none.
    unsigned madeAhead = 0;
    // The longest output path, in bytes; 0: no limit.
    size_t longestPath = 0;
};

// What became of a file of the list.
enum class Became {
    kWhole,    // written whole, dated and in place; or read whole (no `write`)
    kSkipped,  // an existing file kept, as the overwrite policy said
    kPartial,  // salvaging: the good part written beside its name (`path`)
    kLost,     // salvaging: nothing of it had (`why`)
    kFailed,   // not written or not read whole; without salvage the run ends
    kRefused,  // its name names no file inside the destination
};

struct FileOutcome {
    uint32_t index = 0;  // in the list
    Became became = Became::kFailed;
    // Where it went or was to go; for a partial file its partial file; ""
    // when its name names no place.
    std::string path;
    uint64_t bytes = 0;  // of its data that came (partial: kept)
    std::string why;     // lost: why
    // The package did not give the whole file: `bytes` say how far it did.
    bool damaged = false;
    bool replacing = false;  // a file stood at `path` (kept as it was, unless whole)
};

// The program's side of the run, all on the caller's thread. Every default
// is the quiet one: nothing asked, nothing said; overwrite as the policy
// says, no write retried.
class UnpackObserver {
public:
    virtual ~UnpackObserver() = default;
    // The user stopped the run (Cancel, Ctrl-C): no chunk more is taken.
    virtual bool Stopped() { return false; }
    // `bytes` more of a file were handed to the writer (or, not writing, read).
    virtual void Progress(unsigned bytes) { (void)bytes; }
    // The name of the list as the system spells it (*name); false when it
    // does not spell it back the same (then no plain name).
    virtual bool NameOf(const char* listed, std::string* name) {
        *name = listed;
        return true;
    }
    // The name in lower case, for UnpackOptions::lowercase.
    virtual std::string LowerCase(const std::string& name);
    // The place of file `index` is known, before anything is asked of it.
    virtual void Placed(uint32_t index, const std::string& path) { (void)index, (void)path; }
    // Whether Beginning says anything: the file before is then finished
    // first, so that nothing of it comes after.
    virtual bool Announces() const { return false; }
    // File `index` is about to be read (and written at `path`).
    virtual void Beginning(uint32_t index, const std::string& path) { (void)index, (void)path; }
    // A file stands at `path`: whether to replace it (asked only under kAsk).
    virtual Overwrite AskOverwrite(const std::string& path) {
        (void)path;
        return Overwrite::kNo;
    }
    // A write of the file at `path` fell short: true to try the rest again.
    virtual bool RetryWrite(const std::string& path) {
        (void)path;
        return false;
    }
    // The moment the file's time of last change is set to as it is put in
    // place (DosToLocalTime); or -1 once the observer has dated the open
    // `file` itself.
    virtual std::time_t Modified(const PkgFileItem& item, int file);
    // A message about a system call that failed follows: the system's
    // reason is still where LastSystemError finds it.
    virtual void SystemFailed() {}
    // A remark of the run that is no question and no message of the
    // string table (a partial file placed under another name, say).
    virtual void Say(const std::string& text) { (void)text; }
    // A chunk of file `index`'s data, in order, before it is written;
    // false stops the run (the observer has said why).
    virtual bool Data(uint32_t index, const char* data, unsigned length) {
        (void)index, (void)data, (void)length;
        return true;
    }
    // Every byte of file `index` that came was given to Data: false stops
    // the run (said).
    virtual bool DataEnd(uint32_t index) {
        (void)index;
        return true;
    }
    virtual void Outcome(const FileOutcome& outcome) { (void)outcome; }
};

// A run's end.
struct UnpackResult {
    bool ok = false;  // every file taken went as asked (salvaging: or was told lost)
    bool stopped = false;  // Stopped() said so
    // The files read take the reading to the package's last file: every
    // volume given should then have been read.
    bool readsToTheEnd = false;
};

class Unpack {
public:
    // `taken`: indexes of `files`, in order.
    Unpack(EntryReader& reader, const std::vector<PkgFileItem>& files,
           std::vector<uint32_t> taken, UnpackOptions options, UnpackObserver& observer);
    ~Unpack();
    Unpack(const Unpack&) = delete;
    Unpack& operator=(const Unpack&) = delete;

    UnpackResult Run();
    // Completes the file whose last bytes are being written behind, before
    // the program says anything (its host's messages): false when it failed.
    bool FinishBehind();

private:
    struct Run_;
    std::unique_ptr<Run_> run_;
};

// The place a file written in part takes: its path plus ".partial", or for
// a second choice n, plus ".n.partial".
std::string PartialName(const std::string& path, unsigned n = 1);

#endif  // TAV_ENGINE_UNPACK_H
