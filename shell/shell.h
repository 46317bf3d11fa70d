// The application shell: the application object, the main window with its
// menu, accelerator and About box, the package and directory choosers, the
// destination dialog and the commands that lead into unpacking. Everything
// the program does happens on behalf of the main window.
#pragma once

#include <cstdint>

#include "classlib/classlib.h"
#include "resources/string_ids.h"  // the shell's texts, IDS_...

// Posted by the main window to itself when a package path came on the
// command line: unpack the package path it holds. wParam and lParam are 0.
constexpr UINT WM_STARTUNPACK = WM_USER + 100;

// Commands of the main window's menu and accelerator table.
constexpr UINT IDM_ABOUT = 100;
constexpr UINT IDM_OPEN = 200;
constexpr UINT IDM_EXIT = 201;

// Dialog templates and controls of the shell.
constexpr UINT IDD_ABOUT = 3100;
constexpr UINT IDD_OPEN_PACKAGE = 3101;
constexpr UINT IDD_SELECT_DIRECTORY = 3102;
constexpr UINT IDD_DESTINATION = 3103;
constexpr int IDC_BROWSE = 400;
constexpr int IDC_DRIVE_FRAME = 401;  // captioned with the destination's drive
constexpr int IDC_SPACE_AVAILABLE = 402;
constexpr int IDC_SPACE_REQUIRED = 403;
constexpr int IDC_DESTINATION = 404;
constexpr int IDC_FILE_NAME = 1152;       // the file-name edit of the system's file dialog
constexpr int IDC_DIRECTORY_LIST = 1121;  // its list of directories
constexpr int IDC_FILE_TYPES = 1136;      // its drop-down list of file types

// The package path that a command line names: the whole text, with no
// options. A path in one pair of double quotes (as the Windows shell passes
// a path with spaces) is taken without them. Win32 command lines can be
// longer than any path: the package library refuses a path that is too long.
CString PackagePathOfCommandLine(const char* commandLine);

class UnpackApp : public CWinApp {
public:
    // Every dialog template and string block the program shows, loaded and
    // locked at start, so that none is read from the program file later.
    static constexpr int kPreloadCount = 14;

    BOOL InitApplication() override;
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The preloaded resources in their order; null for one not found.
    HGLOBAL preloaded(int index) const;

private:
    void PreloadResources();
    HGLOBAL preloaded_[kPreloadCount] = {};
};

// The single-instance rule of a further start: brings the first instance's
// main window forward, restoring it when it is minimised. False when no such
// window is found.
bool ActivatePreviousInstance();

class MainFrame : public CFrameWnd {
public:
    // Creates the window; with a package path it holds the path and posts
    // WM_STARTUNPACK to itself.
    explicit MainFrame(const char* packagePath);

    const CString& packagePath() const { return packagePath_; }
    const CString& destination() const { return destination_; }

private:
    void OnAbout();
    void OnOpen();
    void OnExit();
    LRESULT OnStartUnpack(WPARAM, LPARAM);
    // What follows once the window holds a package path, from the Open
    // command and from WM_STARTUNPACK alike: the destination dialog, then the
    // unpack driver.
    void UnpackHeldPackage();

    CString packagePath_;
    CString destination_;
    DECLARE_MESSAGE_MAP()
};

// "Open Package": the system's open-file dialog on template 3101, listing
// the files of the file types of text 3001: packages, then floppy images
// (read as the disks they are). After IDOK, GetPathName is the full path of
// an existing package or image.
class OpenPackageDialog : public CFileDialog {
public:
    explicit OpenPackageDialog(CWnd* parent);

protected:
    // The list of file types drops down as wide as its widest name, which
    // the box itself is not.
    BOOL OnInitDialog() override;
};

// "Select Directory": the system's save-file dialog on template 3102, whose
// file controls are hidden. OK names the hidden file "~" in the directory
// that is open, and the system dialog returns that name's full path.
class SelectDirectoryDialog : public CFileDialog {
public:
    static constexpr int kDirectoryChars = 260;

    SelectDirectoryDialog(CWnd* parent, const char* initialDirectory);
    // After IDOK: the directory that was open, ending with a backslash (at
    // most 259 characters of the returned path, without its final "~").
    CString ChosenDirectory() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    char initialDirectory_[kDirectoryChars];
};

// What the destination dialog asks about a drive, given its root ("C:\" for C:):
// its type (GetDriveType's), whether it holds a readable medium, and the
// bytes free on it for the caller. The Win32 queries unless a caller gives
// others.
struct DriveQueries {
    UINT (*driveType)(const char* root);
    bool (*holdsReadableMedium)(const char* root);
    bool (*freeBytes)(const char* root, uint64_t* bytes);
};
extern const DriveQueries kWin32DriveQueries;

// "Unpackage": where the package's files are to go. Proposes the package's
// own directory, shows the space the package requires and the space free on
// the destination's drive, browses with the directory chooser, and on OK
// hands back the destination in its normal form. It only informs: it never
// compares the figures, tests the directory or refuses OK. When the package
// summary cannot be read, the dialog ends with IDCANCEL before it is shown.
class DestinationDialog : public CModalDialog {
public:
    // A floppy drive may fail a read or two after a disk goes in: the probe
    // asks this often whether the drive holds a readable medium before it
    // takes the drive for empty.
    static constexpr int kProbeTries = 3;

    DestinationDialog(const char* packagePath, CWnd* parent,
                      const DriveQueries& drives = kWin32DriveQueries);
    // After IDOK: the destination directory, normalised.
    const CString& destination() const { return destination_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnBrowse();
    void OnDestinationLeft();
    void ReadDestination();
    void UpdateDriveInfo();
    // Whether the removable drive (0 for A:) holds a readable medium.
    bool ProbeRemovableDrive(int driveIndex);

    CString packagePath_;
    CString destination_;
    const DriveQueries& drives_;
    bool followingField_ = false;  // from the end of OnInitDialog to OK or Cancel
    DECLARE_MESSAGE_MAP()
};
