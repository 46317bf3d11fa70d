// The question asked before an existing file is overwritten: "&Yes", "&No",
// "Ye&s to All" and "N&o to All". The dialog ends only by one of the four;
// Escape and Close arrive as Cancel, which it ignores. The driver keeps the
// sticky "to All" answers.
#include <cstdio>

#include "look/look.h"
#include "unpack/internal.h"

namespace {

constexpr int TEXT_CHARS = 512;

bool IsAnswer(int id) { return id >= UNPACK_OVERWRITE_YES && id <= UNPACK_OVERWRITE_NO_TO_ALL; }

RECT RectIn(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The height the text takes as a static text draws it: wrapped at words,
// within the control's width.
int HeightOf(HWND control, const char* text) {
    RECT needed;
    GetClientRect(control, &needed);
    HDC hdc = GetDC(control);
    if (!hdc) return needed.bottom;
    HGDIOBJ old =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    DrawTextA(hdc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(hdc, old);
    ReleaseDC(control, hdc);
    return needed.bottom;
}

// The question in its control. A path too long for the control's lines
// makes the control taller, and the dialog with it, the buttons moving
// down, so that the whole path and the question below it stay in sight;
// the dialog is centred again. The path is an argument of the format: a
// percent sign in it is shown as it is. A name too long for the buffer is
// cut, never overrun.
void ShowQuestion(HWND dialog, const char* format, const char* path) {
    char question[TEXT_CHARS];
    std::snprintf(question, TEXT_CHARS, format, path);
    HWND control = GetDlgItem(dialog, UNPACK_OVERWRITE_QUESTION);
    SetWindowTextA(control, question);
    const RECT r = RectIn(dialog, control);
    const int grow = HeightOf(control, question) - (r.bottom - r.top);
    if (grow <= 0) return;
    SetWindowPos(control, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id = UNPACK_OVERWRITE_YES; id <= UNPACK_OVERWRITE_NO_TO_ALL; ++id) {
        HWND button = GetDlgItem(dialog, id);
        const RECT b = RectIn(dialog, button);
        SetWindowPos(button, nullptr, b.left, b.top + grow, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT d;
    GetWindowRect(dialog, &d);
    SetWindowPos(dialog, nullptr, 0, 0, d.right - d.left, d.bottom - d.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(dialog, TRUE);
}

}  // namespace

INT_PTR CALLBACK PKGOVERWRITEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        char format[TEXT_CHARS];
        if (LoadStringA(unpackModule.instance, PKG_IDS_FILE_EXISTS, format, TEXT_CHARS) <= 0) {
            EndDialog(dialog, -1);
            return FALSE;
        }
        ShowQuestion(dialog, format, reinterpret_cast<LPCSTR>(lParam));
        return FALSE;
    }
    case WM_COMMAND:
        if (IsAnswer(LOWORD(wParam))) EndDialog(dialog, LOWORD(wParam));
        return FALSE;
    default: return FALSE;
    }
}

int AskOverwrite(HWND owner, LPCSTR fileName) {
    const INT_PTR answer =
        DialogBoxParamA(unpackModule.instance, MAKEINTRESOURCEA(UNPACK_OVERWRITE_TEMPLATE), owner,
                        PKGOVERWRITEDLGPROC, reinterpret_cast<LPARAM>(fileName));
    // Every answer is a button's id: anything else means the dialog failed.
    return IsAnswer(static_cast<int>(answer)) ? static_cast<int>(answer) : -1;
}
