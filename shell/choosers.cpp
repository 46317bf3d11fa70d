// The package and directory choosers: the system's file dialogs dressed in
// the program's templates.
#include "shell/shell.h"

#include <algorithm>

OpenPackageDialog::OpenPackageDialog(CWnd* parent)
    : CFileDialog(true, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, parent) {
    // The text's "|" separate the file type's name and pattern, and end the
    // list; the system's form separates them with zeros.
    CString text;
    text.LoadString(IDS_PACKAGE_FILTER);
    const int n = text.GetLength();
    char* filter = filter_.GetBuffer(n);
    // A text such as "Packages|*.pkg||" becomes two strings, each ended by a zero, and one more
    // zero that ends the list.
    for (int i = 0; i < n; ++i) filter[i] = text.GetAt(i) == '|' ? '\0' : text.GetAt(i);
    // The length is given because the text now holds zeros; measured as a C string, it would end
    // after the first name.
    filter_.ReleaseBuffer(n);
    ofn_.Flags |= OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    ofn_.lpTemplateName = MAKEINTRESOURCEA(IDD_OPEN_PACKAGE);
}

BOOL OpenPackageDialog::OnInitDialog() {
    HWND types = GetDlgItem(hwnd_, IDC_FILE_TYPES);
    HDC dc = GetDC(types);
    if (dc == nullptr) return TRUE;
    // Text is measured in the list's own font; the old one goes back before the device context is
    // released.
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(types, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char name[256];
        // A name that does not fit with its closing zero is left out of the measurement, so the
        // longest one measured has 255 characters.
        if (SendMessageA(types, CB_GETLBTEXTLEN, i, 0) >= LRESULT(sizeof name)) continue;
        const int n = int(SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name)));
        SIZE extent;
        if (n > 0 && GetTextExtentPoint32A(dc, name, n, &extent))
            widest = std::max(widest, extent.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(types, dc);
    // The list's border and the margin of its items on both sides.
    const LONG width = widest + 2 * GetSystemMetrics(SM_CXEDGE) + 2 * GetSystemMetrics(SM_CXFRAME);
    // Only ever widens the list. With a widest name of 200, edges of 2 and frames of 4, the width
    // asked for is 200 + 4 + 8 = 212.
    if (width > SendMessageA(types, CB_GETDROPPEDWIDTH, 0, 0))
        SendMessageA(types, CB_SETDROPPEDWIDTH, WPARAM(width), 0);
    return TRUE;
}

SelectDirectoryDialog::SelectDirectoryDialog(CWnd* parent, const char* initialDirectory)
    : CFileDialog(false, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, parent), initialDirectory_() {
    // Keeps a copy in the object, since the dialog's structure holds only a pointer to it. Null
    // becomes an empty text, and a longer path is cut to 259 characters.
    lstrcpynA(initialDirectory_, initialDirectory ? initialDirectory : "", kDirectoryChars);
    ofn_.Flags |= OFN_ENABLETEMPLATE;
    ofn_.lpTemplateName = MAKEINTRESOURCEA(IDD_SELECT_DIRECTORY);
    ofn_.lpstrInitialDir = initialDirectory_;
}

BOOL SelectDirectoryDialog::OnInitDialog() {
    SetFocus(GetDlgItem(hwnd_, IDC_DIRECTORY_LIST));
    // FALSE tells the system that the focus has been set here, so it does not move it to its
    // default control.
    return FALSE;
}

void SelectDirectoryDialog::OnOK() {
    // Must come before the base class's OnOK, which then finds a file name to accept.
    SetDlgItemTextA(hwnd_, IDC_FILE_NAME, "~");
    CFileDialog::OnOK();
}

CString SelectDirectoryDialog::ChosenDirectory() const {
    CString path = CString(GetPathName()).Left(kDirectoryChars - 1);
    const int n = path.GetLength();
    // "C:\GAMES\~" gives "C:\GAMES\". A path cut before its "~" is returned as it stands.
    return n > 0 && path.GetAt(n - 1) == '~' ? path.Left(n - 1) : path;
}
