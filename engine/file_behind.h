// The file whose last bytes are still being written behind the reader, by
// tavpkg and the unpack driver alike. Waiting for a file's last bytes at its
// end would cost a wait (or a wake-up) a file; instead the file is handed
// over whole (WriteBehind::End) and completed (dated, closed, put in place)
// once its bytes are written: before a byte of the next file would wait for
// the writer's full ring (BeforeWrite), so that a write of it that fails is
// asked about as its own and not as the next file's; once the next file is
// read; and before anything more is said or asked, and at the run's end
// (Finish). All of it on the reader's thread.
#ifndef TAV_ENGINE_FILE_BEHIND_H
#define TAV_ENGINE_FILE_BEHIND_H

#include "engine/pipeline.h"

#include <memory>

class FileBehind {
public:
    // The program's side of a file handed over whole.
    class File {
    public:
        virtual ~File() = default;
        // Asked when a write of the file fell short: true to try the rest
        // again (the user may have made room).
        virtual bool Retry() = 0;
        // Once its bytes are written (`written`), or a write of them failed
        // and was not tried again: completes the file, or leaves it as the
        // program's rule for a file cut short says. True when the file is
        // whole in its place; when false, the user was told.
        virtual bool Complete(bool written) = 0;
    };

    explicit FileBehind(WriteBehind& writer) : writer_(writer) {}
    // A file never finished (only when the run is left by an exception) is
    // let go once the writer is done with it, unfinished.
    ~FileBehind();
    FileBehind(const FileBehind&) = delete;
    FileBehind& operator=(const FileBehind&) = delete;

    // Takes the file whose bytes were all handed over; the one before was
    // finished.
    void Take(std::unique_ptr<File> file) { file_ = std::move(file); }
    // Finishes the file, if there is one: waits for its bytes, asking its
    // Retry when a write fails (unless `quiet`: after an abort, or a failure
    // told already), and completes it. False when it, or one before it,
    // failed: the run ends.
    bool Finish(bool quiet = false);
    // Before `length` bytes of the next file are given: when they would wait
    // for the writer, Finish first. False as Finish.
    bool BeforeWrite(size_t length, bool quiet = false) {
        return !writer_.Waits(length) || Finish(quiet);
    }

private:
    WriteBehind& writer_;
    std::unique_ptr<File> file_;
    bool failed_ = false;
};

#endif  // TAV_ENGINE_FILE_BEHIND_H
