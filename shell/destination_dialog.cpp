// The destination dialog: the directory the package's files go to, with the
// space required and the space free on its drive.
//
// A removable drive is asked for its free space only when it holds a disk
// that can be read, and shows 0K otherwise, so that an empty or unreadable
// floppy is never waited on for a figure: it holds one when its root
// directory can be read (see kProbeTries). The free space is the caller's,
// in 64 bits, since a drive of today holds more than 4 GB; and a
// destination without a drive letter is on the drive of the current
// directory.
#include <algorithm>
#include <cstdarg>

// The shell's header first: the Win32 host's asks for the lean windows.h,
// without the file dialogs' declarations.
#include "shell/shell.h"
#include "package/hosts/win32/win32_host.h"
#include "unpack/unpack.h"

namespace {

UINT Win32DriveType(const char* root) { return GetDriveTypeA(root); }

// The root directory can be read: a drive without a disk, or with one that
// cannot be read, says that it is not ready.
bool Win32HoldsReadableMedium(const char* root) {
    QuietErrorMode quiet;
    return GetFileAttributesA(root) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FreeBytes(const char* root, uint64_t* bytes) {
    QuietErrorMode quiet;
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) return false;
    *bytes = available.QuadPart;
    return true;
}

// The root of a drive by its index, 0 for A:.
struct DriveRoot {
    explicit DriveRoot(int index) : text{static_cast<char>('A' + index), ':', '\\', '\0'} {}
    char text[4];
};

// 0 for A:; a current directory without a drive letter counts as drive 0.
int CurrentDriveIndex() {
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, directory);
    if (directory[1] != ':') return 0;
    CharUpperBuffA(directory, 1);
    return static_cast<unsigned char>(directory[0]) - 'A';
}

// Sets a control's text to a string-table text formatted with the arguments.
void SetFormatted(HWND dialog, int control, UINT formatId, ...) {
    CString format;
    format.LoadString(formatId);
    char text[1024];
    va_list args;
    va_start(args, formatId);
    wvsprintfA(text, format, args);
    va_end(args);
    SetDlgItemTextA(dialog, control, text);
}

}  // namespace

const DriveQueries kWin32DriveQueries = {Win32DriveType, Win32HoldsReadableMedium, Win32FreeBytes};

BEGIN_MESSAGE_MAP(DestinationDialog, CModalDialog)
ON_COMMAND(IDC_BROWSE, OnBrowse)
ON_CONTROL(EN_KILLFOCUS, IDC_DESTINATION, OnDestinationLeft)
END_MESSAGE_MAP()

DestinationDialog::DestinationDialog(const char* packagePath, CWnd* parent,
                                     const DriveQueries& drives)
    : CModalDialog(IDD_DESTINATION, parent), packagePath_(packagePath), drives_(drives) {}

BOOL DestinationDialog::OnInitDialog() {
    const int slash = packagePath_.ReverseFind('\\');
    if (slash >= 0) {
        destination_ = packagePath_.Left(slash + 1);
    } else {
        const DWORD n = GetCurrentDirectoryA(MAX_PATH + 1, destination_.GetBuffer(MAX_PATH));
        destination_.ReleaseBuffer(n <= MAX_PATH ? static_cast<int>(n) : 0);
    }
    SetDlgItemTextA(hwnd_, IDC_DESTINATION, destination_);
    PackageSummary summary;
    if (!ReadPackageSummary(hwnd_, packagePath_, &summary)) {
        // The user has been told why. The dialog is never shown; no focus is
        // given, so that no drive is asked about on the way out.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    SetFormatted(hwnd_, IDC_SPACE_REQUIRED, IDS_SPACE_REQUIRED,
                 static_cast<unsigned long>(summary.requiredKB));
    UpdateDriveInfo();
    followingField_ = true;
    return TRUE;
}

void DestinationDialog::ReadDestination() {
    HWND edit = GetDlgItem(hwnd_, IDC_DESTINATION);
    const int n = GetWindowTextLengthA(edit);
    GetWindowTextA(edit, destination_.GetBuffer(n), n + 1);
    destination_.ReleaseBuffer();
}

// The figures follow what the user typed whenever the focus leaves the
// field while the dialog is up: not while the summary's messages are shown
// before it, and not once it is ending, when OK has normalised the text.
void DestinationDialog::OnDestinationLeft() {
    if (!followingField_) return;
    ReadDestination();
    UpdateDriveInfo();
}

void DestinationDialog::UpdateDriveInfo() {
    int index;
    if (destination_.Find(':') >= 0) {
        char first = destination_.GetAt(0);
        CharUpperBuffA(&first, 1);
        index = static_cast<unsigned char>(first) - 'A';
    } else {
        index = CurrentDriveIndex();
    }
    const DriveRoot root(index);
    // An unreadable removable drive is not asked for its free space.
    uint64_t freeBytes = 0;
    const bool readable =
        drives_.driveType(root.text) != DRIVE_REMOVABLE || ProbeRemovableDrive(index);
    if (!readable || !drives_.freeBytes(root.text, &freeBytes)) freeBytes = 0;
    const uint64_t freeKB = std::min<uint64_t>(freeBytes >> 10, UINT32_MAX);
    SetFormatted(hwnd_, IDC_SPACE_AVAILABLE, IDS_SPACE_AVAILABLE,
                 static_cast<unsigned long>(freeKB));
    SetFormatted(hwnd_, IDC_DRIVE_FRAME, IDS_DRIVE_CAPTION, static_cast<int>(root.text[0]));
    HWND frame = GetDlgItem(hwnd_, IDC_DRIVE_FRAME);
    InvalidateRect(frame, nullptr, FALSE);
    UpdateWindow(frame);
}

bool DestinationDialog::ProbeRemovableDrive(int driveIndex) {
    const DriveRoot root(driveIndex);
    for (int attempt = 0; attempt < kProbeTries; ++attempt)
        if (drives_.holdsReadableMedium(root.text)) return true;
    return false;
}

void DestinationDialog::OnBrowse() {
    SelectDirectoryDialog chooser(this, destination_);
    if (chooser.DoModal() != IDOK) return;
    destination_ = chooser.ChosenDirectory();
    SetDlgItemTextA(hwnd_, IDC_DESTINATION, destination_);
    UpdateDriveInfo();
}

// The destination in its normal form: one trailing backslash less, except
// at a drive's root; nothing at all is the current drive's root; a bare
// drive is its root.
void DestinationDialog::OnOK() {
    ReadDestination();
    const int n = destination_.GetLength();
    if (n >= 3 && destination_.GetAt(n - 1) == '\\' && destination_.GetAt(n - 2) != ':')
        destination_ = destination_.Left(n - 1);
    else if (n == 0)
        destination_ = "\\";
    else if (n == 2 && destination_.GetAt(1) == ':')
        destination_ += '\\';
    followingField_ = false;
    EndDialog(IDOK);
}

void DestinationDialog::OnCancel() {
    followingField_ = false;
    EndDialog(IDCANCEL);
}
