// The files that an unpack run writes, for tavpkg and the unpack driver
// alike, on POSIX and Win32 (output_file_posix.cpp, output_file_win32.cpp),
// so that nothing outside the destination is touched and no existing file is
// lost:
// - a link standing at an output path is never followed: every file is made
//   new where nothing stands (O_EXCL with O_NOFOLLOW, CREATE_NEW), and a
//   link there counts as an existing file;
// - an existing file is replaced only by a whole new one: a temporary file
//   beside it, put in its place once complete and dated; abandoned (a stop,
//   a failed write, damage), the temporary file is removed and what stood
//   there stays as it was;
// - a file where nothing stands is made as the program's rule says
//   (NewFile): tavpkg's through a temporary file too, taking its name once
//   complete by a rename that replaces nothing, so that a file under its own
//   name is always whole; the unpack driver's in its place, where a file cut
//   short stays as far as it was written;
// - a replaced file's permission bits stay, but its read-only attribute
//   goes with it: the new file is one its owner may write.
// A file is a number as the system's write takes it: a descriptor on
// POSIX, a handle on Win32 (the HFILE of _lcreat); -1 for none.
#ifndef TAV_ENGINE_OUTPUT_FILE_H
#define TAV_ENGINE_OUTPUT_FILE_H

#include "engine/pipeline.h"
#include "package/hosts/replace/replace.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

// Whether anything (a file, a directory, a link, even a dangling one) stands
// at the path.
bool PathExists(const std::string& path);
// A directory; `followLink`: also a link to one.
bool IsDirectory(const std::string& path, bool followLink);
// Makes the directory and those above it that are missing; on failure the
// path of the one that could not be made is in *failed.
bool MakeDirectories(const std::string& path, std::string* failed);
// Removes the directory if nothing is left in it.
void RemoveEmptyDirectory(const std::string& path);
// Whether the file system tells apart two names that differ only in case:
// not on Windows.
bool CaseTellsPlacesApart();

// Makes a new file at the path, where nothing stands, for writing: -1 when
// none could be made, with *taken (if given) true when that is because a
// name stands there (a file, a directory, a link, even one that Wine follows
// to nothing). One call both asks and makes, since under Wine each look-up
// of a name that is not there reads the whole directory.
int CreateNewFile(const std::string& path, bool* taken = nullptr);
// Whether a file (not a directory) stands at the path where CreateNewFile
// made none, `taken` as it said: a link that Wine follows to nothing takes
// the name, and is a file that stands there, asked about and then replaced,
// never written through.
bool FileStands(const std::string& path, bool taken);
// Closes a file CreateNewFile made, and removes it.
void RemoveNewFile(int file, const std::string& path);
// The system's write of an output file, for WriteBehind.
long WriteOutput(int file, const char* data, size_t length);

// How a file is made where nothing stands.
enum class NewFile {
    kThroughTemporary,  // beside its name, taking it once complete
    kInPlace,           // at its name; cut short, it stays as written
};

// The bytes are written through `writer`, behind the caller; `retry` is asked
// when a write falls short (true: try the rest again).
class OutputFile {
public:
    OutputFile(WriteBehind& writer, WriteBehind::Retry retry,
               NewFile rule = NewFile::kThroughTemporary)
        : writer_(writer), retry_(std::move(retry)), rule_(rule) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    // Makes the file that is to take the name `path`, not yet written to;
    // `replacing`: something stands there already, which Commit replaces
    // (otherwise the file is made as the rule says). False when it could not
    // be made.
    bool Make(const std::string& path, bool replacing);
    // Takes a file CreateNewFile made at `path` (made ahead), as Make would
    // have made it in place.
    void Adopt(int file, const std::string& path);
    // The file's bytes go to the writer from here on.
    void Begin() {
        writer_.Begin(file_);
        begun_ = true;
    }
    // Make, then Begin.
    bool Open(const std::string& path, bool replacing) {
        if (!Make(path, replacing)) return false;
        Begin();
        return true;
    }
    // False when a write failed and was not to be tried again.
    bool Write(const char* data, size_t length) { return writer_.Write(data, length, retry_); }
    // Asks whether a write that fell short is to be tried again.
    bool Retry() const { return retry_(); }
    // Hands the last bytes to the writer without waiting: Flush waits for
    // them (and the writer takes the next file's bytes meanwhile).
    void End() {
        writer_.End();
        ended_ = true;
    }
    // Waits until every byte is written; false as Write.
    bool Flush() { return WaitWritten(retry_); }
    // Waits until the writer is done with the file, trying no failed write
    // again.
    void StopWriting() {
        if (begun_) WaitWritten([] { return false; });
    }
    // Once flushed (or once a write failed and was not to be tried again),
    // gives the file its time of last change (unless it is -1) and puts it
    // in place; false when it could not be put there (the file is then
    // removed, and nothing that stood there is lost).
    bool Commit(std::time_t modified);
    // Stops writing and lets the file go: one made in place stays as far as
    // it was written, any other is removed.
    void Abandon();
    // Stops writing and removes the file, also one made in place: nothing
    // of it was to be written.
    void Discard();
    // Commit puts the file at `path` rather than where it was made for,
    // replacing what stands there or not (a file in part goes beside its
    // name so, never into it).
    void PlaceAt(const std::string& path, bool replacing) {
        path_ = path;
        replacing_ = replacing;
        inPlace_ = false;
    }
    // The bytes the file holds: all those given once flushed, else as far as
    // the writes went.
    uint64_t Length() const;
    // The file being written; -1 when there is none.
    int file() const { return file_; }

private:
    // Waits for the bytes given, or after End for those handed over.
    bool WaitWritten(const WriteBehind::Retry& retry) {
        return ended_ ? writer_.Written(retry) : writer_.Finish(retry);
    }
    // Closes the file, removing it unless it is to `keep` one made in place.
    void Close(bool keep);

    WriteBehind& writer_;
    WriteBehind::Retry retry_;
    NewFile rule_;
    int file_ = -1;
    bool replacing_ = false;
    bool inPlace_ = false;  // the file stands at path_ already
    bool begun_ = false;
    bool ended_ = false;
    std::string path_;
    std::string temp_;  // where the file is written, when not in place
};

// Makes new files ahead of the caller (CreateNewFile), on a thread of its
// own: the next ones of the list, in the order asked, once the one before
// them stands. Under Wine the making of a file that is not there reads the
// whole directory (to find a name that differs only in case), and the
// destination grows with every file: on the caller's thread that cost as
// much as reading and expanding the package. When the system starts no
// thread, each file is made when it is taken.
class MakeAhead {
public:
    explicit MakeAhead(ThreadStarter start = StartThread);
    // A file made and never taken is removed.
    ~MakeAhead();
    MakeAhead(const MakeAhead&) = delete;
    MakeAhead& operator=(const MakeAhead&) = delete;

    // Asks for a new file at `path` for file `index` of the list, after those
    // asked before.
    void Make(uint32_t index, const std::string& path);
    // Whether file `index` was asked for and not taken.
    bool Asked(uint32_t index) const;
    // The new file at `path` for file `index`: the one made ahead when that
    // was asked for, or else made now. -1 when none could be made, with
    // *taken (if given) as CreateNewFile gives it. Those asked for files
    // before it are removed.
    int Take(uint32_t index, const std::string& path, bool* taken = nullptr);

private:
    // Removes the files made for files before `before` and not taken.
    void Drop(uint32_t before);

    struct Shared;
    std::unique_ptr<Shared> shared_;
    std::thread thread_;
};

#endif  // TAV_ENGINE_OUTPUT_FILE_H
