// What the Python module asks of the system, in one place: opening a package
// from its volumes or floppy images, its file list, a file's data, unpacking
// and testing with each file's outcome, a seekable reader of one file,
// creating a package, and the codec. The bindings (module.cpp) know only this
// header; backend.cpp alone knows which libraries do the work, so that the
// module follows them when they move.
//
// Nothing here asks anyone anything: a disk that is missing, a question of
// the library's, a failed operation, each ends the call with a Failure
// carrying the system's words. No call touches Python; the bindings release
// the interpreter's lock around them.
#ifndef TAV_PYTHON_BACKEND_H
#define TAV_PYTHON_BACKEND_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin {

// A call that failed, in the system's words. `disk`: the disk that was asked
// for and not given (1 for the first), 0 for any other failure; `corrupt`:
// the package's data is damaged or does not expand.
class Failure : public std::runtime_error {
public:
    Failure(const std::string& message, unsigned disk = 0, bool corrupt = false)
        : std::runtime_error(message), disk(disk), corrupt(corrupt) {}
    unsigned disk;
    bool corrupt;
};

// One file of the package's list: its name as the system spells it, its
// size, its MS-DOS date and time, its place in the list (from 0).
struct FileInfo {
    std::string name;
    uint32_t size;
    uint16_t date, time;
    uint32_t index;
};

// What became of one file in an unpack or test run.
struct Outcome {
    std::string name;
    std::string state;   // "whole", "damaged", "lost", "skipped"
    std::string reason;  // why it is not whole (empty when it is)
    uint64_t bytes;      // the good bytes it came to
    std::string path;    // extract: where it was written (empty when nowhere)
};

// Takes one piece of a file's data, in order; false stops the reading.
using DataSink = std::function<bool(const char* data, size_t length)>;

class FileReader;

class Package {
public:
    // Opens the package from its volume files or floppy images (any order:
    // each is placed by its header; the disks not given are looked for
    // beside the first), reads its file list, and lets the volumes go. The
    // names are in code page `encoding`. With `salvage`, the reading goes
    // on past damage and missing disks.
    Package(const std::vector<std::string>& volumes, const std::string& encoding, bool salvage);
    ~Package();

    const std::vector<FileInfo>& files() const { return files_; }
    // The file of that name (in any case); a Failure when there is none.
    const FileInfo& Find(const std::string& name) const;
    // Passes the whole data of a file to the sink; a Failure when it does
    // not come whole (the sink has then had the good bytes before it).
    void Read(const FileInfo& file, const DataSink& sink);
    // Unpacks into `destination` the files whose names match one of the
    // patterns (as tavpkg's --filter takes them: `*` and `?` in any case,
    // "*.*" taking a name without an extension too; none: every file), with
    // lower-case names when asked; an existing file is kept ("never") or
    // replaced by a whole new one ("always").
    std::vector<Outcome> Extract(const std::string& destination,
                                 const std::vector<std::string>& patterns, bool lowercase,
                                 const std::string& overwrite);
    // Reads every file to its end and says what became of each.
    std::vector<Outcome> Test();
    // A reader of one file that reads at any offset. The first one walks
    // the package once, to find where each chunk stands; every reader of
    // the package shares what it found, and the volumes it keeps open.
    std::unique_ptr<FileReader> Open(const FileInfo& file);

    struct Session;  // one opening of the package, for one run
    struct Random;   // the opening that the readers share

private:
    std::unique_ptr<Session> Begin() const;

    std::vector<std::string> volumes_;
    std::string codePage_;
    bool salvage_;
    std::vector<FileInfo> files_;
    std::mutex randomLock_;
    std::shared_ptr<Random> random_;
};

// One file's bytes at any offset, for a seekable file object: only the
// chunks that hold the bytes read are expanded.
class FileReader {
public:
    // A Failure when nothing of the file can be had.
    FileReader(std::shared_ptr<Package::Random> random, const FileInfo& file);
    ~FileReader();
    // The listed size; salvaging, of a damaged file the good bytes.
    uint64_t size() const { return size_; }
    // Copies up to `count` bytes from `offset` into `buffer`: the count
    // copied, 0 at the end; a Failure when the data does not come. Threads
    // may read at once.
    size_t ReadAt(uint64_t offset, char* buffer, size_t count);
    // The chunks of the package expanded so far by its readers (not those
    // a cache served).
    uint64_t expansions() const;

private:
    std::shared_ptr<Package::Random> random_;
    FileInfo file_;
    uint64_t size_;
};

// Makes a package of the files (their names as given, the last part of each
// path), on disks of `diskSize` bytes (0: one volume): DIR/disk1/NAME,
// DIR/disk2/NAME, ... beside the path when it spans them; the names in code
// page `encoding`. An existing package is replaced only with `overwrite`.
// The volume files written.
std::vector<std::string> Create(const std::string& path, const std::vector<std::string>& files,
                                uint32_t diskSize, bool overwrite, const std::string& encoding);

// One raw implode stream: `ascii` literals or binary ones, a dictionary of
// 1024, 2048 or 4096 bytes; and its expansion (a Failure when it does not
// expand).
std::string Implode(const char* data, size_t length, bool ascii, unsigned dictionary);
std::string Explode(const char* data, size_t length);

// "1.44M", "720K", "360k", "1200000": a disk size in bytes; a Failure for
// text that is none.
uint32_t ParseDiskSize(const std::string& text);

}  // namespace tavrin

#endif  // TAV_PYTHON_BACKEND_H
