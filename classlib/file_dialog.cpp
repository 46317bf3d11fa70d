// The system's open-file and save-file dialogs, old style, with a template
// and a hook of the program's own. Under Win32 the old style is the one
// without OFN_EXPLORER: the system then builds the dialog from the
// program's template alone, and its standard controls are the template's.
#include "classlib/classlib.h"

#include <commdlg.h>

#include <cstring>

namespace {

// The caption of a dialog template (DLGTEMPLATE: style, extended style,
// item count, position and size, then the menu, the class and the caption,
// each a zero-ended UTF-16 string or 0xFFFF and a number).
CString TemplateCaption(HINSTANCE instance, const char* name) {
    HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (!found) return CString();
    const auto* words = static_cast<const WORD*>(LockResource(LoadResource(instance, found)));
    if (!words) return CString();
    const WORD* p = words + 9;  // 2 + 2 + 1 + 4 words
    for (int field = 0; field < 2; ++field) {
        if (*p == 0xFFFF)
            p += 2;
        else
            while (*p++) {
            }
    }
    char caption[256];
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(p), -1, caption,
                                      sizeof caption, nullptr, nullptr);
    return n > 0 ? CString(caption) : CString();
}

}  // namespace

CFileDialog::CFileDialog(bool openFileDialog, DWORD flags, CWnd* parent)
    : CModalDialog(0, parent), ofn_(), open_(openFileDialog), file_(), fileTitle_() {
    ofn_.lStructSize = sizeof ofn_;
    ofn_.hInstance = AfxGetApp()->hInstance();
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = kFileChars;
    ofn_.lpstrFileTitle = fileTitle_;
    ofn_.nMaxFileTitle = kTitleChars;
    ofn_.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    ofn_.hwndOwner = parent_ ? parent_->hwnd() : nullptr;
    ofn_.lpstrFilter = filter_.IsEmpty() ? nullptr : static_cast<const char*>(filter_);
    ofn_.Flags |= OFN_ENABLEHOOK;
    ofn_.Flags &= ~static_cast<DWORD>(OFN_EXPLORER);
    ofn_.lpfnHook = Hook;
    ofn_.lCustData = reinterpret_cast<LPARAM>(this);
    // The system dialog puts its own "Open" or "Save As" over the caption
    // unless it is given a title: the template's caption is that title.
    if (!ofn_.lpstrTitle && (ofn_.Flags & OFN_ENABLETEMPLATE)) {
        title_ = TemplateCaption(ofn_.hInstance, ofn_.lpTemplateName);
        if (!title_.IsEmpty()) ofn_.lpstrTitle = title_;
    }
    const BOOL chosen = open_ ? GetOpenFileNameA(&ofn_) : GetSaveFileNameA(&ofn_);
    hwnd_ = nullptr;
    return chosen ? IDOK : IDCANCEL;
}

INT_PTR CFileDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) <= 1) {
        // Ours first; the system dialog's own OK and Cancel follow.
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return FALSE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return FALSE;
        }
    }
    return CModalDialog::DialogProc(message, wParam, lParam);
}

UINT_PTR CALLBACK CFileDialog::Hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CFileDialog* starting =
        message == WM_INITDIALOG
            ? reinterpret_cast<CFileDialog*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData)
            : nullptr;
    return static_cast<UINT_PTR>(Route(hwnd, message, wParam, lParam, starting));
}
