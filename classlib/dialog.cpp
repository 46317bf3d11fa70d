// Modal dialogs from templates: the object meets its window at
// WM_INITDIALOG, OK and Cancel end it, and its message table receives the
// rest.
#include "classlib/classlib.h"

BEGIN_MESSAGE_MAP(CModalDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CModalDialog::CModalDialog(UINT templateId, CWnd* parent)
    : templateId_(templateId), parent_(parent) {}

INT_PTR CModalDialog::DoModal() {
    const INT_PTR result = DialogBoxParamA(AfxGetApp()->hInstance(), MAKEINTRESOURCEA(templateId_),
                                           parent_ ? parent_->hwnd() : nullptr, StaticDialogProc,
                                           reinterpret_cast<LPARAM>(this));
    hwnd_ = nullptr;
    return result;
}

void CModalDialog::EndDialog(INT_PTR result) { ::EndDialog(hwnd_, result); }

INT_PTR CModalDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    const MessageEntry* entry = FindEntry(message, wParam);
    if (!entry) return FALSE;
    Call(*entry, wParam, lParam);
    return TRUE;
}

INT_PTR CModalDialog::Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                            CModalDialog* starting) {
    auto* dialog = static_cast<CModalDialog*>(FromHandle(hwnd));
    if (!dialog && message == WM_INITDIALOG && starting) {
        dialog = starting;
        dialog->Attach(hwnd);
    }
    if (!dialog) return FALSE;
    const INT_PTR result = dialog->DialogProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) dialog->Detach();
    return result;
}

INT_PTR CALLBACK CModalDialog::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    return Route(hwnd, message, wParam, lParam, reinterpret_cast<CModalDialog*>(lParam));
}
