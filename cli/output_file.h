// The files that extract writes, so that nothing outside the destination is
// touched, no existing file is lost, and a file under its own name is whole:
// - every file is written to a temporary file in its directory, and takes
//   its name only once complete and dated; abandoned (a stop, a failed write,
//   damage), the temporary file is removed, and whatever stood at the name
//   stays as it was;
// - a link standing at an output path is never followed: it counts as an
//   existing file, and is replaced as a whole by renaming the complete file
//   over it;
// - the replaced file's permission bits stay, but its read-only attribute
//   goes with it: the new file is one its owner may write.
#ifndef TAV_CLI_OUTPUT_FILE_H
#define TAV_CLI_OUTPUT_FILE_H

#include "engine/pipeline.h"
#include "platform/replace/replace.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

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

// The bytes are written through `writer`, behind the caller; `retry` is asked
// when a write falls short (true: try the rest again).
class OutputFile {
public:
    OutputFile(WriteBehind& writer, WriteBehind::Retry retry)
        : writer_(writer), retry_(std::move(retry)) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    // Begins the file that is to take the name `path`; `replacing`:
    // something stands there already, which Commit replaces (otherwise
    // Commit puts the file only where nothing stands).
    bool Open(const std::string& path, bool replacing);
    // False when a write failed and was not to be tried again.
    bool Write(const char* data, size_t length);
    // Asks whether a write that fell short is to be tried again.
    bool Retry() const { return retry_(); }
    // Hands the last bytes to the writer without waiting: Flush waits for
    // them (and the writer takes the next file's bytes meanwhile).
    void End() {
        writer_.End();
        ended_ = true;
    }
    // Waits until every byte is written; false as Write.
    bool Flush();
    // Waits until the writer is done with the file, trying no failed write
    // again.
    void StopWriting() { WaitWritten([] { return false; }); }
    // Once flushed (or once a write failed and was not to be tried again),
    // gives the file its time of last change (unless it is -1) and puts it
    // in place; false when it could not be put there (the file is then
    // removed, and nothing that stood there is lost).
    bool Commit(std::time_t modified);
    // Stops writing and removes the file.
    void Abandon();
    // Commit puts the file at `path` rather than where it was opened for,
    // replacing what stands there or not (a file in part goes beside its
    // name so, never into it).
    void PlaceAt(const std::string& path, bool replacing) {
        path_ = path;
        replacing_ = replacing;
    }
    // The bytes the file holds: all those given once flushed, else as far as
    // the writes went.
    uint64_t Length() const;

private:
    WriteBehind& writer_;
    WriteBehind::Retry retry_;
    int fd_ = -1;
    bool replacing_ = false;
    bool ended_ = false;
    // Waits for the bytes given, or after End for those handed over.
    bool WaitWritten(const WriteBehind::Retry& retry) {
        return ended_ ? writer_.Written(retry) : writer_.Finish(retry);
    }
    std::string path_;
    std::string temp_;
};

#endif  // TAV_CLI_OUTPUT_FILE_H
