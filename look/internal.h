// What the modules of the look library share among themselves only.
#pragma once

#include "look/look.h"

// A class's values are reached through a window of the class: a disabled,
// never shown child of the message-only window (Win32 has no child window
// without a parent), made and destroyed around each access.
HWND CreateLookTempWindow(LPCSTR className);

// --- The dialog window, as its text buttons and visual frames see it ---

// The DialogLook of a look dialog; null for any other window, so that a
// control never reads a record that is not there.
DialogLook* LookDialogRecord(HWND hwnd);
// Whether that dialog draws the look (its DialogDrawNUI flag), read anew at
// each paint and state change.
bool LookDialogDrawsLook(HWND hwnd);

// Loads the section name or a key name from the string table.
BOOL LoadLookName(UINT id, char (&name)[LOOK_NAME_CHARS]);

// A bitmap's size, only when the system describes it completely: a handle
// that is no bitmap gives false.
inline bool LookDescribeBitmap(HBITMAP bitmap, int* width, int* height) {
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

// A zero-filled copy of a window's text from the local heap, for LocalFree;
// null when the window has no text or no memory can be had.
inline char* LookCopyWindowText(HWND hwnd) {
    int length = GetWindowTextLengthA(hwnd);
    if (length <= 0) return nullptr;
    auto* text = static_cast<char*>(LocalAlloc(LPTR, static_cast<SIZE_T>(length) + 1));
    if (text) GetWindowTextA(hwnd, text, length + 1);
    return text;
}

// --- The records of the text button and the visual frame -------------------
//
// Each window's own; the table of the look messages (values.cpp) reaches
// their settings.

enum TxtBtnKind : BYTE {
    KindPush = 0,
    KindDefault = 1,
    KindRadio = 2,
    KindCheckBox = 3,
    KindThreeState = 4
};

// One per text button, at lookGlobals.btnWndExtraBase.
struct TxtBtnState {
    int BoxWidth;  // the check or radio box: the font's ascent, both ways
    int BoxHeight;
    int TextGap;  // from the box to the text: the font's average width
    TxtBtnKind Kind;
    HBITMAP FaceBitmap;  // tiled over a push button's face; null for none
    int FaceBitmapWidth, FaceBitmapHeight;
    COLORREF Face;
    COLORREF Shadow;
    COLORREF Highlight;
    COLORREF Text;    // also the check mark
    BYTE CheckState;  // 0 unchecked, 1 checked, 2 indeterminate
    bool Focused;
    bool Pressed;
    bool Enabled;
    bool EmphasizeText;
    bool ParentBitmap;  // the face is the parent dialog's upper bitmap
    bool Redraw;        // drawing allowed (WM_SETREDRAW)
    BYTE ColorSource;
};

// One per visual frame, at VIS_WW_STATE.
struct VisualState {
    COLORREF Shadow;
    COLORREF Highlight;
    COLORREF Text;
    RECT CaptionRect;   // client coordinates
    WORD FrameStyle;    // the low word of the style at creation
    HFONT CaptionFont;  // null for the device context's default font
    BYTE ColorSource;
};

// --- The look messages, answered by one table ------------------------------

// A look class's window procedure: LookWindowProc makes the record at
// WM_NCCREATE, answers the look messages by the table, and hands every other
// message to the class's handler with the window's record (null before it
// is made). HandleRecord and OnRecord make the hooks from functions of the
// class's own record type.
struct LookWindowClass {
    int classIndex;  // a LookClass
    // Builds the record and keeps it in the window word; false: the window is
    // not created.
    bool (*create)(HWND hwnd, CREATESTRUCTA* cs);
    LRESULT (*handle)(HWND hwnd, void* record, UINT message, WPARAM wParam, LPARAM lParam);
    // Brings the record's colours up to date from their source; null for
    // RefreshLookColors.
    void (*refresh)(HWND hwnd, void* record) = nullptr;
    // Numbers of the class beside the settings (the dialog's insets); null
    // for none.
    LRESULT (*getOther)(void* record, WPARAM number) = nullptr;
    void (*setOther)(HWND hwnd, void* record, WPARAM number, LPARAM lParam) = nullptr;
    // After a value that the frame shows; null for none.
    void (*frameChanged)(HWND hwnd, void* record) = nullptr;
};

LRESULT LookWindowProc(const LookWindowClass& cls, HWND hwnd, UINT message, WPARAM wParam,
                       LPARAM lParam);

// Hooks of LookWindowClass made from functions of the class's record.
template <typename Record, LRESULT (*F)(HWND, Record*, UINT, WPARAM, LPARAM)>
LRESULT HandleRecord(HWND hwnd, void* record, UINT message, WPARAM wParam, LPARAM lParam) {
    return F(hwnd, static_cast<Record*>(record), message, wParam, lParam);
}
template <typename Record, void (*F)(HWND, Record*)>
void OnRecord(HWND hwnd, void* record) {
    F(hwnd, static_cast<Record*>(record));
}

// The record of a look window, in its class's window word.
void* LookRecordOf(HWND hwnd, int classIndex);
void KeepLookRecord(HWND hwnd, int classIndex, void* record);

// Brings the record's colours up to date from the source that its
// ColorSource setting names, where the class follows that source: the
// parent's colours (LM_GETCOLORS), the system's window colours or the
// system's button colours. Other sources leave the colours as they are.
void RefreshLookColors(HWND hwnd, int classIndex, void* record);
