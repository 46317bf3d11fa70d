// The modeless "Package Status" window of an unpacking run: two status
// lines, the meter and a Cancel button. The window changes nothing by itself
// but that button: the run counts as cancelled once the user has confirmed
// the abort and the button is disabled; the driver tests it at its checkpoints.
#include "unpack/internal.h"

namespace {

// Centred across, one third of the free height above and two thirds below.
void PlaceOnScreen(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - h) / 3, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnInit(HWND dialog, LPARAM captionId) {
    PlaceOnScreen(dialog);
    SetPropA(dialog, PKG_DLG_PROP,
             reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(LOWORD(captionId))));
    SetDlgItemTextA(dialog, UNPACK_STATUS_LINE1, "");
    SetDlgItemTextA(dialog, UNPACK_STATUS_LINE2, "");
    SendDlgItemMessageA(dialog, UNPACK_METER, PMM_SETPOS, 0, 0);
    SendDlgItemMessageA(dialog, UNPACK_METER, PMM_SETRANGE, 0, 0);
}

// The Cancel button, Enter and Escape: once the user confirms, the button is
// disabled, and that is the cancel state.
void AskToAbort(HWND dialog) {
    const auto caption =
        static_cast<unsigned>(reinterpret_cast<UINT_PTR>(GetPropA(dialog, PKG_DLG_PROP)));
    auto* host = reinterpret_cast<PkgHost*>(GetWindowLongPtrA(dialog, DWLP_USER));
    const int answer = PkgMessage(host, dialog, caption, PKG_IDS_ABORT,
                                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDYES) EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
}

}  // namespace

INT_PTR CALLBACK PKGSTATUSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: OnInit(dialog, lParam); return FALSE;  // no initial focus
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
        AskToAbort(dialog);
        return TRUE;
    case WM_DESTROY: RemovePropA(dialog, PKG_DLG_PROP); return FALSE;
    default: return FALSE;
    }
}

int CreateStatusWindow(UnpackJob* job) {
    // Win32 procedures are given as they are: procInstance stays null.
    job->statusWindow =
        CreateDialogParamA(unpackModule.instance, MAKEINTRESOURCEA(UNPACK_STATUS_TEMPLATE),
                           job->ownerWindow, PKGSTATUSDLGPROC, PKG_IDS_UNPACKAGE);
    if (job->statusWindow) {
        SetWindowLongPtrA(job->statusWindow, DWLP_USER, reinterpret_cast<LONG_PTR>(job->host));
        return 1;
    }
    PkgMessage(job->host, job->ownerWindow, PKG_IDS_UNPACKAGE, PKG_IDS_NO_WINDOW_MEMORY,
               MB_ICONHAND);
    return 0;
}
