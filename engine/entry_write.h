// The chunks of one file of the list on their way to its output file: each
// taken only within the size the list gives the file (ListedData), passed to
// the program (its data hook), after the file behind is finished when the
// chunk would wait for the writer's full ring (FileBehind::BeforeWrite), so
// that a failed write of that file is asked about as its own, then written
// behind and counted for the program's progress. A run that writes no file
// (a test, a pipe) passes the chunks alone. All on the reader's thread.
#ifndef TAV_ENGINE_ENTRY_WRITE_H
#define TAV_ENGINE_ENTRY_WRITE_H

#include "engine/file_behind.h"
#include "engine/listed_data.h"
#include "engine/output_file.h"

class EntryWrite {
public:
    // The program's side of the run.
    class Observer {
    public:
        virtual ~Observer() = default;
        // The user stopped the run (Cancel, Ctrl-C): no chunk more is taken.
        virtual bool Stopped() = 0;
        // `length` bytes more were handed to the writer.
        virtual void Written(unsigned length) = 0;
        // The chunk, before it is written: false stops the reading.
        virtual bool Pass(const char* data, unsigned length) = 0;
    };

    // `output` and `behind` null: no file is written.
    EntryWrite(OutputFile* output, FileBehind* behind, Observer& observer, uint32_t size)
        : output_(output), behind_(behind), observer_(observer) {
        data_.Start(size);
    }

    // Takes one chunk: false when it is not taken, and the reading stops.
    bool Take(const char* data, unsigned length) {
        if (observer_.Stopped() || !data_.Fits(length)) return false;
        if (!observer_.Pass(data, length)) {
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
        observer_.Written(length);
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
    // The program's data hook refused a chunk (it said why).
    bool passRefused() const { return passRefused_; }

private:
    OutputFile* output_;
    FileBehind* behind_;
    Observer& observer_;
    ListedData data_;
    bool beforeFailed_ = false;
    bool refused_ = false;
    bool passRefused_ = false;
};

#endif  // TAV_ENGINE_ENTRY_WRITE_H
