// The unpack driver: one run that unpacks every file of a package into a
// destination directory, with its progress in kilobytes, the overwrite
// policy, the dates of the file list, and the user's abort.
//
// Stand-ins for the run time and MS-DOS: Win32 takes paths in the Windows
// character set, so the OEM forms are not made; _lcreat is CreateFile with
// its access and sharing, for a new file only (one that stands is replaced
// by a new one beside it: see engine/output_file.h), _hwrite remains (on a thread of
// its own, behind the driver: see ExtractFiles); a new file is made where
// none stands (ahead of the driver, on a thread of its own: see MakeAhead),
// and only where that fails is a file's existence asked of its attributes;
// the read-only attribute is cleared with SetFileAttributes, and the date and
// time are set with DosDateTimeToFileTime, LocalFileTimeToFileTime and
// SetFileTime. Every file call runs under the quiet error mode.
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "look/look.h"
#include "engine/entry_write.h"
#include "engine/file_behind.h"
#include "engine/output_file.h"
#include "engine/pipeline.h"
#include "floppy/floppy.h"
#include "unpack/internal.h"

namespace {

bool IsCancelled(const UnpackJob* job) { return !IsWindowEnabled(job->cancelButton); }

void SetMeter(const UnpackJob* job, UINT message, uint32_t value) {
    SendMessageA(job->meter, message, 0, static_cast<LPARAM>(value));
}

// How often the queue is looked at, and the meter moved on, while blocks are
// written: a look costs a call into the window system (under Wine a round
// trip to its server), far more than a block's expansion, and so does a
// meter that repaints at once; a person notices no delay below a few
// hundredths of a second.
constexpr DWORD kPumpIntervalMs = 10;

// A unit of work is done: once the interval has passed since they last were,
// the meter is moved on and waiting messages are handled. A move that would
// leave the meter's picture as it is (a percent of a large package is many
// blocks) is not sent, for storing the position in the meter's window word
// costs a call to the Wine server; the position stored is brought up to date
// before each question and at the end.
void Advance(UnpackJob* job, uint32_t kilobytes) {
    job->doneKB += kilobytes;
    const DWORD now = GetTickCount();
    if (now - job->pumpedAt < kPumpIntervalMs) return;
    job->pumpedAt = now;
    if (MeterWouldChange(job->meter, static_cast<LONG>(job->doneKB)))
        SetMeter(job, PMM_SETPOS, job->doneKB);
    ShowOutputPath(job);
    PumpMessages(job);
}

// Whether a file stands at the path where none could be made (`taken`: for
// a name stands there): the Win32 form of OpenFile with OF_EXIST and then
// with OF_SHARE_DENY_NONE, in one call that a file open elsewhere does not
// deceive. A link that Wine follows to nothing has no attributes, but it
// takes the name: it is a file that stands there, asked about and then
// replaced, never written through. A directory is no file: creating one
// there fails as it should.
bool FileExists(const char* path, bool taken) {
    QuietErrorMode quiet;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return taken;
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// _hwrite, for the thread that writes behind the driver: under the quiet
// error mode of its own thread. The run time's errno says nothing of it.
long WriteQuietly(int file, const char* data, size_t length) {
    QuietErrorMode quiet;
    errno = 0;
    return _hwrite(file, data, static_cast<long>(length));
}

// The files made ahead of the one being written: the later ones of a large
// destination take longer to make (see MakeAhead) than one takes to write.
constexpr uint32_t kMadeAhead = 2;

// The output path of a plain name of the list: false when the destination
// and the name together do not fit a path.
bool BuildOutputPath(const char* destination, const char* name, char (&path)[PKG_PATH_SIZE]) {
    std::string joined = destination;
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
    joined += name;
    if (joined.size() >= PKG_PATH_SIZE) return false;
    std::memcpy(path, joined.c_str(), joined.size() + 1);
    return true;
}

void SetFileDate(HFILE file, uint16_t date, uint16_t time) {
    FILETIME local, universal;
    if (DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &universal))
        SetFileTime(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)), nullptr, nullptr,
                    &universal);
}

// After a write of the file at `path` fell short, on the driver's thread:
// with the package on a fixed drive the run ends (said once); on a removable
// one the user may make room and have the rest written.
bool RetryWrite(UnpackJob* job, const char* path) {
    if (!PkgIsRemovable(job->context)) {
        PkgContextMessage(job->context, PKG_IDS_WRITE, MB_ICONHAND, path);
        return false;
    }
    return PkgContextMessage(job->context, PKG_IDS_WRITE_RETRY, MB_ICONHAND | MB_OKCANCEL, path) ==
           IDOK;
}

// A file whose data is all read and handed to the writer, as FileBehind
// completes it: dated, closed and put in place once its last blocks are
// written. A file whose blocks could not all be written stays as a new file
// cut short does, or leaves the old one as it was.
class ReleasedFile : public FileBehind::File {
public:
    ReleasedFile(UnpackJob* job, std::unique_ptr<OutputFile> output, const PkgFileItem& item)
        : job_(job), output_(std::move(output)), item_(item) {
        std::memcpy(path_, job->outputPath, sizeof path_);
    }
    bool Retry() override { return RetryWrite(job_, path_); }
    bool Complete(bool written) override {
        if (!written) return false;
        {
            QuietErrorMode quiet;
            SetFileDate(output_->file(), item_.date, item_.time);
        }
        if (output_->Commit(-1)) return true;
        PkgContextMessage(job_->context, PKG_IDS_CREATE, MB_ICONHAND, path_);
        return false;
    }

private:
    UnpackJob* job_;
    std::unique_ptr<OutputFile> output_;
    PkgFileItem item_;
    char path_[PKG_PATH_SIZE];
};

// The driver's side of a file's chunks: the status window's Cancel, and the
// meter moved on for each block written.
class DriverObserver : public EntryWrite::Observer {
public:
    explicit DriverObserver(UnpackJob* job) : job_(job) {}
    bool Stopped() override { return IsCancelled(job_); }
    void Written(unsigned length) override { Advance(job_, PkgKilobytes(length)); }
    bool Pass(const char*, unsigned) override { return true; }

private:
    UnpackJob* job_;
};

// Writes one file of the list, and releases it on success (see
// ReleasedFile); false when the run ends (the user was told).
bool WriteListedFile(UnpackJob* job, ChunkExpander& expander, std::unique_ptr<OutputFile> output,
                     uint32_t index, const PkgFileItem& item, bool replacing,
                     FileBehind& released) {
    if (!PkgBeginEntry(job->context, PkgFileEntryId(index), 1)) {
        output->Discard();
        released.Finish();
        return false;
    }
    // A read-only attribute of a file to be replaced goes with the old file
    // when the new one takes its place; a new file has none. Either is made
    // new: what stands at the path now is not the driver's to write.
    if (output->file() < 0 && !output->Make(job->outputPath, replacing)) {
        if (released.Finish())
            PkgContextMessage(job->context, PKG_IDS_CREATE, MB_ICONHAND, job->outputPath);
        return false;
    }
    job->outputFile = output->file();
    output->Begin();
    // The file before is completed while the last chunks of this one are
    // expanded: its last blocks were handed over a whole file ago. Should it
    // fail, the run ends there. Until then this file's first blocks go to the
    // writer behind the last ones of the file before (see EntryWrite).
    DriverObserver observer(job);
    EntryWrite entry(output.get(), &released, observer, item.size);
    job->entry = &entry;
    const bool read = expander.Read(
        job->context,
        [job](const char* data, unsigned length) {
            return WriteOutputBlock(job, data, length) >= 0;
        },
        [&entry] { entry.FinishBehind(); });
    job->entry = nullptr;
    bool beforeFailed = entry.beforeFailed();
    const bool refused = entry.refused();  // by the writer: the user was told
    // Chunks that expand, but not to the listed size, come from a damaged
    // package: the file is not complete, and the run says so and ends.
    const bool corrupt = !refused && (entry.data().past() || (read && !entry.data().Complete()));
    if (!beforeFailed && !refused && !corrupt && read && PkgEndEntry(job->context) &&
        !IsCancelled(job)) {
        output->End();
        released.Take(std::make_unique<ReleasedFile>(job, std::move(output), item));
        return true;
    }
    // Before anything more is said: the file before is whole (or its failure
    // said), and then the blocks of this one handed over are written, so that
    // a new file keeps what came before the failure. A write that failed once
    // is not asked about again, nor one after an abort.
    bool quiet = refused || beforeFailed || IsCancelled(job);
    if (!released.Finish(quiet)) beforeFailed = quiet = true;
    const char* path = job->outputPath;
    const bool written = quiet ? job->writer->Finish([] { return false; })
                               : job->writer->Finish([job, path] { return RetryWrite(job, path); });
    // When the file before failed, the run ends there: nothing of this file
    // stays.
    if (beforeFailed) {
        output->Discard();
    } else if (written && corrupt) {
        PkgContextMessage(job->context, PKG_IDS_CORRUPT, MB_ICONHAND, job->outputPath);
    }
    return false;
}

}  // namespace

void PumpMessages(UnpackJob* job) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (job->statusWindow && IsDialogMessageA(job->statusWindow, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void ShowOutputPath(UnpackJob* job) {
    if (!job->pathLineBehind) return;
    job->pathLineBehind = false;
    SetWindowTextA(job->pathLine, job->outputPath);
}

DriverHost::DriverHost(UnpackJob* job) : Win32Host(unpackModule.instance), job_(job) {
    SetMessageBox(LookMessageBox);
    if (job != nullptr) job->host = this;
}

int DriverHost::ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                            const char* caption, unsigned style) {
    if (job_ != nullptr && job_->statusWindow != nullptr) ShowOutputPath(job_);
    return Win32Host::ShowMessage(owner, message, text, caption, style);
}

void SetStatusText(HWND dialog, int control, UINT stringId) {
    char text[512];
    if (LoadStringA(unpackModule.instance, stringId, text, sizeof text) > 0)
        SetDlgItemTextA(dialog, control, text);
}

int WriteOutputBlock(void* app, const char* data, unsigned length) {
    // The block is written behind the driver, unless the run is cancelled or
    // the block goes past the listed size (see EntryWrite). What a short write
    // leaves is written on a retry, never the block again.
    auto* job = static_cast<UnpackJob*>(app);
    return job->entry->Take(data, length) ? static_cast<int>(length) : -1;
}

int32_t UnpackProgress(PkgContext* context, uint16_t code, uint16_t, uint16_t, uint16_t, uint16_t) {
    if (code != PKG_PROGRESS_WORKING) return 0;
    auto* job = static_cast<UnpackJob*>(PkgGetProgressData(context));
    ShowOutputPath(job);
    PumpMessages(job);
    return IsCancelled(job) ? 1 : 0;
}

void* ReadFileList(UnpackJob* job, uint32_t* length) {
    SetStatusText(job->statusWindow, UNPACK_STATUS_LINE1, PKG_IDS_READING_LIST);
    SetMeter(job, PMM_SETPOS, 0);
    SetMeter(job, PMM_SETRANGE, 1);
    void* list = PkgReadEntry(job->context, PKG_FILE_LIST_ENTRY, length);
    if (list) {
        SetMeter(job, PMM_SETPOS, 1);
        PumpMessages(job);
    }
    return list;
}

bool ExtractFiles(UnpackJob* job, const std::vector<PkgFileItem>& files, const char* destination) {
    // Reading the package, expanding its chunks and writing the files each
    // take about as long as the others: on the helper threads they overlap.
    // The driver's thread still does all that the user sees, in order: the
    // meter, every question and message, each file made, dated and closed.
    MakeAhead maker;
    const unsigned spare = ChunkExpander::SpareProcessors();
    HelperThreads helpers(spare);
    ChunkExpander expander(helpers, spare != 0);
    WriteBehind writer(helpers, WriteQuietly);
    job->writer = &writer;
    FileBehind released(writer);
    for (const PkgFileItem& f : files) job->totalKB += PkgKilobytes(f.size);
    SetStatusText(job->statusWindow, UNPACK_STATUS_LINE1, PKG_IDS_UNPACKAGING);
    SetMeter(job, PMM_SETPOS, 0);
    SetMeter(job, PMM_SETRANGE, job->totalKB);

    for (uint32_t i = 0; i < files.size(); ++i) {
        const PkgFileItem& item = files[i];
        if (!PkgIsPlainName(item.name) ||
            !BuildOutputPath(destination, item.name, job->outputPath)) {
            if (released.Finish())
                PkgContextMessage(job->context, PKG_IDS_BAD_NAME, MB_ICONHAND, item.name);
            return false;
        }
        job->pathLineBehind = true;

        const std::string path = job->outputPath;
        auto output = std::make_unique<OutputFile>(
            writer, [job, path] { return RetryWrite(job, path.c_str()); }, NewFile::kInPlace);
        // The file is made in its place when none stands there; one call both
        // asks and makes (see CreateNewFile).
        bool taken = false;
        const int made = maker.Take(i, path, &taken);
        if (made >= 0) output->Adopt(made, path);
        const bool exists = made < 0 && FileExists(job->outputPath, taken);
        bool write = true;
        if (exists && job->overwriteAnswer == UNPACK_OVERWRITE_NO_TO_ALL) {
            write = false;
        } else if (exists && job->overwriteAnswer != UNPACK_OVERWRITE_YES_TO_ALL) {
            if (!released.Finish()) return false;
            SetMeter(job, PMM_SETPOS, job->doneKB);
            ShowOutputPath(job);
            const int answer = AskOverwrite(job->statusWindow, job->outputPath);
            if (answer == -1) return false;
            job->overwriteAnswer = static_cast<int16_t>(answer);
            write = answer == UNPACK_OVERWRITE_YES || answer == UNPACK_OVERWRITE_YES_TO_ALL;
        }
        if (!write) {
            Advance(job, PkgKilobytes(item.size));
            continue;
        }
        // The next files are made while this one is written, once this one
        // stands: a next file of the same name is then found to exist.
        for (uint32_t n = i + 1; n < files.size() && n <= i + kMadeAhead; ++n) {
            char next[PKG_PATH_SIZE];
            if (!maker.Asked(n) && PkgIsPlainName(files[n].name) &&
                BuildOutputPath(destination, files[n].name, next))
                maker.Make(n, next);
        }
        const bool more =
            WriteListedFile(job, expander, std::move(output), i, item, exists, released);
        job->outputFile = HFILE_ERROR;
        if (!more) return false;
    }
    if (!released.Finish()) return false;
    SetMeter(job, PMM_SETPOS, job->totalKB);
    ShowOutputPath(job);
    PumpMessages(job);
    return true;
}

BOOL UnpackPackage(HWND owner, const char* packagePath, const char* destination) {
    RegisterLookClasses();
    UnpackJob job = {};
    DriverHost host(&job);
    job.ownerWindow = owner;
    job.outputFile = HFILE_ERROR;
    if (!CreateDestinationDirectory(&host, owner, destination)) return FALSE;
    if (!CreateStatusWindow(&job)) return FALSE;
    job.meter = GetDlgItem(job.statusWindow, UNPACK_METER);
    job.cancelButton = GetDlgItem(job.statusWindow, IDCANCEL);
    job.pathLine = GetDlgItem(job.statusWindow, UNPACK_STATUS_LINE2);
    EnableWindow(owner, FALSE);
    ShowWindow(job.statusWindow, SW_SHOW);
    UpdateWindow(job.statusWindow);
    PumpMessages(&job);

    bool done = false;
    // A floppy image is read as the disk it is, its package file in place.
    ImageReadingHost disks(&host);
    job.context = PkgOpen(&disks, job.statusWindow, packagePath, PKG_SIGNATURE1, PKG_SIGNATURE2);
    if (job.context) {
        PkgSetProgressCallback(job.context, UnpackProgress, &job);
        uint32_t length = 0;
        void* list = ReadFileList(&job, &length);
        if (list) {
            std::vector<PkgFileItem> files;
            if (!PkgDecodeFileList(list, length, &files))
                PkgContextMessage(job.context, PKG_IDS_CORRUPT, MB_ICONHAND,
                                  PkgGetPath(job.context));
            else
                done = ExtractFiles(&job, files, destination);
            PkgFreeBlock(list);
        }
        PkgClose(job.context);
        job.context = nullptr;
    }
    if (done) {
        EnableWindow(owner, TRUE);
        DestroyWindow(job.statusWindow);
        PkgMessage(&host, owner, PKG_IDS_UNPACKAGE, PKG_IDS_COMPLETED, MB_ICONASTERISK);
        return TRUE;
    }
    if (IsCancelled(&job)) PkgMessage(&host, owner, PKG_IDS_UNPACKAGE, PKG_IDS_CANCELLED, MB_OK);
    EnableWindow(owner, TRUE);
    DestroyWindow(job.statusWindow);
    return FALSE;
}
