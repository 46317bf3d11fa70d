// What the modules of the unpacking windows share among themselves only.
#pragma once

#include "engine/pipeline.h"
#include "platform/win32/win32_host.h"
#include "unpack/unpack.h"

#include <memory>
#include <thread>
#include <vector>

// Set once by InitUnpackWindows.
struct UnpackWindowsModule {
  HINSTANCE instance;  // the templates' and strings' module
};
extern UnpackWindowsModule unpackModule;

// Registers "TavUnpkg.PkgMeter" for the module; nonzero on success.
BOOL RegisterMeterClass(HINSTANCE instance);
// Whether the meter would show anything else (its percentage, or where its
// bar ends) at `position` than it shows now.
bool MeterWouldChange(HWND meter, LONG position);

// The package library's host for one call of the driver: the Win32 host, with
// the strings of the module and the look's message box. With a job, it is the
// job's host, and each message first shows in the status window the file it
// is about (see ShowOutputPath).
class DriverHost : public Win32Host {
 public:
  explicit DriverHost(UnpackJob* job = nullptr);
  int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                  const char* caption, unsigned style) override;

 private:
  UnpackJob* job_;
};

// The driver's internal operations.
bool CreateDestinationDirectory(PkgHost* host, HWND owner, const char* destination);
// The file list (entry 1) in a block that the caller frees with PkgFreeBlock,
// its length in *length; null on failure (the user was told).
void* ReadFileList(UnpackJob* job, uint32_t* length);
bool ExtractFiles(UnpackJob* job, const std::vector<PkgFileItem>& files, const char* destination);
int WriteOutputBlock(void* app, const char* data, unsigned length);
int32_t UnpackProgress(PkgContext* context, uint16_t code, uint16_t v1, uint16_t v2, uint16_t v3,
                       uint16_t v4);
void PumpMessages(UnpackJob* job);
// Brings status line 2 up to the file being written. Each file's path is set
// there only when the window system next shows anything (a pump, a question,
// a message): setting a static's text paints it at once, and under Wine that
// costs as much as writing a small file.
void ShowOutputPath(UnpackJob* job);
// Loads the string through a 512-byte buffer and sets it as the control's
// text; the text stays as it was when the string cannot be loaded.
void SetStatusText(HWND dialog, int control, UINT stringId);

// _lcreat in its Win32 form, with its access and sharing, for a new file
// only: nothing that stands at the path is opened, so that no file is ever
// written through a link there. Under the quiet error mode. When none could
// be made, *taken (if given) says whether that is because a name stands
// there: a file, a directory, or a link that Wine follows to nothing, and
// whose attributes it therefore cannot give.
HFILE CreateOutput(const char* path, bool* taken = nullptr);

// Makes files ahead of the driver, with CREATE_NEW, on a thread of its own:
// the next ones of the list, in the order asked, once the one before them
// stands. When the system starts no thread, each file is made when it is
// taken.
class MakeAhead {
 public:
  explicit MakeAhead(ThreadStarter start = StartThread);
  // A file made and never taken is removed.
  ~MakeAhead();
  MakeAhead(const MakeAhead&) = delete;
  MakeAhead& operator=(const MakeAhead&) = delete;

  // Asks for a new file at `path` for file `index` of the list, after those
  // asked before.
  void Make(uint32_t index, const char* path);
  // Whether file `index` was asked for and not taken.
  bool Asked(uint32_t index) const;
  // The new file at `path` for file `index`: the one made ahead when that
  // was asked for, or else made now. HFILE_ERROR when none could be made,
  // with *taken (if given) as CreateOutput gives it. Those asked for files
  // before it are removed.
  HFILE Take(uint32_t index, const char* path, bool* taken = nullptr);

 private:
  // Removes the files made for files before `before` and not taken.
  void Drop(uint32_t before);

  struct Shared;
  std::unique_ptr<Shared> shared_;
  std::thread thread_;
};
