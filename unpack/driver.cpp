// The unpack driver: one run that unpacks every file of a package into a
// destination directory, a front end of the engine's unpack run
// (engine/unpack.h), with its progress in kilobytes on the meter, the
// overwrite question, the dates of the file list, and the user's abort.
//
// Paths are in the Windows character set, as the package gives them. Each
// new file is made in its place, ahead of the driver on a thread of its own
// (MakeAhead), with the access and sharing of the run time's _lcreat: the
// destination grows with every file, and under Wine making a file reads the
// whole directory. Only where none could be made is a file's existence
// asked of its attributes; one that stands is replaced by a new one beside
// it (see engine/output_file.h). The date and time are the file list's
// local time, set with DosDateTimeToFileTime, LocalFileTimeToFileTime and
// SetFileTime. Every file call runs under the quiet error mode.
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/unpack.h"
#include "floppy/floppy.h"
#include "look/look.h"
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

// The files made ahead of the one being written: the later ones of a large
// destination take longer to make (see MakeAhead) than one takes to write.
constexpr uint32_t kMadeAhead = 2;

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

// What the driver answers the run: the status window's Cancel, the meter
// moved on for each block written and each file kept, status line 2, the
// overwrite question, a failed write, and each file's date.
class DriverObserver : public UnpackObserver {
public:
    DriverObserver(UnpackJob* job, const std::vector<PkgFileItem>& files)
        : job_(job), files_(files) {}
    bool Stopped() override { return IsCancelled(job_); }
    void Progress(unsigned length) override { Advance(job_, PkgKilobytes(length)); }
    // The run's paths fit (UnpackOptions::longestPath).
    void Placed(uint32_t, const std::string& path) override {
        std::memcpy(job_->outputPath, path.c_str(), path.size() + 1);
        job_->pathLineBehind = true;
    }
    Overwrite AskOverwrite(const std::string& path) override {
        SetMeter(job_, PMM_SETPOS, job_->doneKB);
        ShowOutputPath(job_);
        const int answer = ::AskOverwrite(job_->statusWindow, path.c_str());
        if (answer == -1) return Overwrite::kStop;
        job_->overwriteAnswer = static_cast<int16_t>(answer);
        switch (answer) {
        case UNPACK_OVERWRITE_YES: return Overwrite::kYes;
        case UNPACK_OVERWRITE_YES_TO_ALL: return Overwrite::kYesToAll;
        case UNPACK_OVERWRITE_NO_TO_ALL: return Overwrite::kNoToAll;
        default: return Overwrite::kNo;
        }
    }
    bool RetryWrite(const std::string& path) override { return ::RetryWrite(job_, path.c_str()); }
    std::time_t Modified(const PkgFileItem& item, int file) override {
        QuietErrorMode quiet;
        SetFileDate(file, item.date, item.time);
        return -1;
    }
    bool Data(uint32_t, const char* data, unsigned length) override {
        return WriteOutputBlock(job_, data, length) >= 0;
    }
    void Outcome(const FileOutcome& outcome) override {
        if (outcome.became == Became::kSkipped)
            Advance(job_, PkgKilobytes(files_[outcome.index].size));
    }

private:
    UnpackJob* job_;
    const std::vector<PkgFileItem>& files_;
};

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

int WriteOutputBlock(void*, const char*, unsigned length) {
    // The block has passed the run's checks (Cancel, the listed size: see
    // EntryWrite) and is taken whole: the engine writes it behind the
    // driver, and a short write leaves the rest to a retry, never the block
    // again. Cancel is looked at once a block, by the run.
    return static_cast<int>(length);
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
    // take about as long as the others: on the engine's helper threads they
    // overlap. The driver's thread still does all that the user sees, in
    // order: the meter, every question and message, each file made, dated
    // and closed.
    EntryReader reader;
    reader.Attach(job->context);
    for (const PkgFileItem& f : files) job->totalKB += PkgKilobytes(f.size);
    SetStatusText(job->statusWindow, UNPACK_STATUS_LINE1, PKG_IDS_UNPACKAGING);
    SetMeter(job, PMM_SETPOS, 0);
    SetMeter(job, PMM_SETRANGE, job->totalKB);

    UnpackOptions options;
    // A name goes after a backslash, unless the destination ends in a
    // separator.
    options.destination = destination;
    if (options.destination.empty() ||
        (options.destination.back() != '\\' && options.destination.back() != '/'))
        options.destination += '\\';
    options.overwrite = Overwrite::kAsk;
    options.newFile = NewFile::kInPlace;
    options.madeAhead = kMadeAhead;
    options.longestPath = PKG_PATH_SIZE - 1;
    std::vector<uint32_t> every(files.size());
    std::iota(every.begin(), every.end(), 0u);
    DriverObserver observer(job, files);
    Unpack run(reader, files, every, options, observer);
    if (!run.Run().ok) return false;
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
