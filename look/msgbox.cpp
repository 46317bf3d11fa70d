// The look's message box: the platform's MessageBox, with its arguments and
// results, built from dialog template 256 of the look's classes. The box keeps
// the template's width, grows or shrinks to the message, lays out the button
// row that the style asks for and runs modally. Whenever the look cannot show
// it, the same request goes to the platform's box, so that no message is lost.
#include <string>

#include "look/internal.h"

namespace {

constexpr int MSGBOX_TEMPLATE = 256;
constexpr int MSGBOX_ICON_ID = 101;
constexpr int MSGBOX_TEXT_ID = 102;
// Room for this many handles is added each time the disabled list is full.
constexpr WORD DISABLED_GROWTH = 25;
// The gap from the icon to the text, in pixels.
constexpr int ICON_TEXT_GAP = 8;

struct ButtonSet {
    int count;
    int ids[3];
    bool hasCancel;  // the Close command stays on the system menu
};

// By bits 0-3 of the style. A style beyond these has no buttons of its own;
// it gets OK, so that the box can be answered by more than Escape.
const ButtonSet BUTTON_SETS[] = {
    {1, {IDOK}, false},                        // MB_OK
    {2, {IDOK, IDCANCEL}, true},               // MB_OKCANCEL
    {3, {IDABORT, IDRETRY, IDIGNORE}, false},  // MB_ABORTRETRYIGNORE
    {3, {IDYES, IDNO, IDCANCEL}, true},        // MB_YESNOCANCEL
    {2, {IDYES, IDNO}, false},                 // MB_YESNO
    {2, {IDRETRY, IDCANCEL}, true},            // MB_RETRYCANCEL
};

const ButtonSet& ButtonsOf(UINT style) {
    const UINT kind = style & MB_TYPEMASK;
    return kind < sizeof BUTTON_SETS / sizeof BUTTON_SETS[0] ? BUTTON_SETS[kind] : BUTTON_SETS[0];
}

// A default index beyond the row falls back to the first button.
int DefaultIndexOf(UINT style, const ButtonSet& set) {
    int index = 0;
    switch (style & MB_DEFMASK) {
    case MB_DEFBUTTON2: index = 1; break;
    case MB_DEFBUTTON3: index = 2; break;
    default: break;
    }
    return index < set.count ? index : 0;
}

LPCSTR IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

RECT ClientRectOf(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void MoveControl(HWND control, int x, int y, int cx, int cy) {
    SetWindowPos(control, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The text control shows lines broken at CR LF pairs only. A lone CR or LF
// becomes a pair in the copy the box shows; the caller's text stays as it was.
std::string WithPairedLineBreaks(LPCSTR text) {
    std::string shown;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r' && p[1] == '\n') {
            shown += "\r\n";
            ++p;
        } else if (*p == '\r' || *p == '\n') {
            shown += "\r\n";
        } else {
            shown += *p;
        }
    }
    return shown;
}

// The character height of the box's font, or the dialog base unit's height
// when there is no font or no device context.
int LineHeight(HWND dialog) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    if (font) {
        if (HDC hdc = GetDC(dialog)) {
            HGDIOBJ old = SelectObject(hdc, font);
            TEXTMETRICA tm;
            const BOOL measured = GetTextMetricsA(hdc, &tm);
            SelectObject(hdc, old);
            ReleaseDC(dialog, hdc);
            if (measured) return tm.tmHeight;
        }
    }
    return HIWORD(GetDialogBaseUnits());
}

// The text never keeps the focus: a click on it gives the focus back to the
// default push button, where Enter goes. The dialog manager moves the
// default along with the focus, so that is the button that had the focus.
void HandBackFocus(HWND dialog, HWND text) {
    HWND button = GetWindow(dialog, GW_CHILD);
    while (button && !(SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        button = GetWindow(button, GW_HWNDNEXT);
    SetFocus(button ? button : GetNextDlgTabItem(dialog, text, FALSE));
}

void ReenableDisabled(MsgBoxParams* params) {
    if (!params->DisabledList) return;
    auto* handles = static_cast<HWND*>(LocalLock(params->DisabledList));
    if (handles) {
        for (WORD i = params->DisabledCount; i-- > 0;)
            if (IsWindow(handles[i])) EnableWindow(handles[i], TRUE);
        LocalUnlock(params->DisabledList);
    }
    LocalFree(params->DisabledList);
    params->DisabledList = nullptr;
    params->DisabledCount = 0;
}

// The button row: the template's OK gives the first place and size, the
// distance from OK to Cancel the pitch; the row is centred on the box's outer
// width and moved down by the height the text added.
void LayOutButtons(HWND dialog, const ButtonSet& set, int boxWidth, int delta) {
    const RECT b = ClientRectOf(dialog, GetDlgItem(dialog, IDOK));
    int pitch = 0;
    if (set.count > 1) pitch = ClientRectOf(dialog, GetDlgItem(dialog, IDCANCEL)).left - b.left;
    const int rowWidth = (set.count - 1) * pitch + (b.right - b.left);
    int x = (boxWidth - rowWidth) / 2;
    const int y = b.top + delta;
    for (int i = 0; i < set.count; ++i) {
        HWND button = GetDlgItem(dialog, set.ids[i]);
        SetWindowPos(button, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(button, SW_SHOW);
        x += pitch;
    }
    for (int id = IDOK; id <= IDNO; ++id) {
        bool inSet = false;
        for (int i = 0; i < set.count; ++i) inSet = inSet || set.ids[i] == id;
        if (!inSet) DestroyWindow(GetDlgItem(dialog, id));
    }
}

// Win32 has no system-modal window. The nearest is a box above every other
// window that, like a task-modal one, disables the task's other windows.
void MakeModal(HWND dialog, MsgBoxParams* params) {
    const bool systemModal = params->MsgStyle & MB_SYSTEMMODAL;
    if (systemModal)
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!(systemModal || (params->MsgStyle & MB_TASKMODAL)) || GetParent(dialog)) return;
    EnumThreadWindows(GetCurrentThreadId(), VELTDLGMSGBOXENUMTASKWNDPROC,
                      reinterpret_cast<LPARAM>(params));
    EnableWindow(dialog, TRUE);  // the enumeration disabled the box too
}

void InitMessageBox(HWND dialog, MsgBoxParams* params) {
    SetWindowTextA(dialog, params->MsgCaption);
    const ButtonSet& set = ButtonsOf(params->MsgStyle);
    const int defaultIndex = DefaultIndexOf(params->MsgStyle, set);

    RECT d, t, i;
    GetWindowRect(dialog, &d);
    const int boxWidth = d.right - d.left, boxHeight = d.bottom - d.top;
    HWND text = GetDlgItem(dialog, MSGBOX_TEXT_ID);
    HWND iconControl = GetDlgItem(dialog, MSGBOX_ICON_ID);
    t = ClientRectOf(dialog, text);
    i = ClientRectOf(dialog, iconControl);

    HICON icon = nullptr;
    if (LPCSTR iconId = IconOf(params->MsgStyle)) icon = LoadIconA(nullptr, iconId);
    if (icon) {
        SendMessageA(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        // The control takes the icon's size: the cell is read again.
        i = ClientRectOf(dialog, iconControl);
        t.left = i.right + ICON_TEXT_GAP;
    } else {
        DestroyWindow(iconControl);
        t.left = i.left;
    }
    const int templateHeight = t.bottom - t.top, textWidth = t.right - t.left;
    MoveControl(text, t.left, t.top, textWidth, templateHeight);

    const int lineHeight = LineHeight(dialog);
    SetWindowTextA(text, params->MsgText);
    const int lines = static_cast<int>(SendMessageA(text, EM_GETLINECOUNT, 0, 0));
    const int h = lines * lineHeight;
    const int iconHeight = i.bottom - i.top;
    int extent;
    if (icon && iconHeight > h) {
        MoveControl(text, t.left, (i.top + i.bottom - h) / 2, textWidth, h);
        extent = iconHeight;
    } else {
        MoveControl(text, t.left, t.top, textWidth, h);
        extent = h;
        if (icon)
            SetWindowPos(iconControl, nullptr, i.left, t.top + (h - iconHeight) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int delta = extent - templateHeight;
    SetWindowPos(dialog, nullptr, 0, 0, boxWidth, boxHeight + delta,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(dialog, TRUE);
    LayOutButtons(dialog, set, boxWidth, delta);

    HWND defaultButton = GetDlgItem(dialog, set.ids[defaultIndex]);
    SendMessageA(defaultButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(defaultButton);
    if (!set.hasCancel) DeleteMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
    MakeModal(dialog, params);
}

}  // namespace

bool MsgBoxClassesReady = false;

BOOL CALLBACK VELTDLGMSGBOXENUMTASKWNDPROC(HWND hwnd, LPARAM lParam) {
    auto* params = reinterpret_cast<MsgBoxParams*>(lParam);
    if (!IsWindowEnabled(hwnd)) return TRUE;
    if (params->DisabledCount % DISABLED_GROWTH == 0) {
        const SIZE_T bytes = (params->DisabledCount + DISABLED_GROWTH) * sizeof(HWND);
        HLOCAL grown = params->DisabledList ? LocalReAlloc(params->DisabledList, bytes,
                                                           LMEM_MOVEABLE | LMEM_ZEROINIT)
                                            : LocalAlloc(LHND, bytes);
        if (!grown) return FALSE;
        params->DisabledList = grown;
    }
    auto* handles = static_cast<HWND*>(LocalLock(params->DisabledList));
    if (!handles) return FALSE;
    handles[params->DisabledCount++] = hwnd;
    LocalUnlock(params->DisabledList);
    EnableWindow(hwnd, FALSE);
    return TRUE;
}

INT_PTR CALLBACK VELTDLGMSGBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* params = reinterpret_cast<MsgBoxParams*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        InitMessageBox(dialog, reinterpret_cast<MsgBoxParams*>(lParam));
        return FALSE;  // the focus is on the default button
    case WM_COMMAND:
        if (LOWORD(wParam) == MSGBOX_TEXT_ID && HIWORD(wParam) == EN_SETFOCUS) {
            HandBackFocus(dialog, reinterpret_cast<HWND>(lParam));
            return TRUE;
        }
        // Buttons, their letters, Enter, Escape and Close; not the text's
        // other notifications.
        if (HIWORD(wParam) != BN_CLICKED || !params) return FALSE;
        ReenableDisabled(params);
        EndDialog(dialog, 0);
        params->MsgResult = LOWORD(wParam);
        return TRUE;
    default:
        // The message text takes the colours of static text on the dialog.
        if (CtlColorTypeOf(message) == CTLCOLOR_EDIT)
            return static_cast<INT_PTR>(
                SendMessageA(dialog, CtlColorMessageOf(CTLCOLOR_STATIC), wParam, lParam));
        return FALSE;
    }
}

int LookMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    if (!MsgBoxClassesReady) {
        if (!RegisterLookClasses()) return MessageBoxA(owner, text, caption, style);
        MsgBoxClassesReady = true;
    }
    const std::string shown = WithPairedLineBreaks(text ? text : "");
    MsgBoxParams params = {};
    params.MsgText = shown.c_str();
    params.MsgCaption = caption ? caption : "";
    params.MsgStyle = style;
    const INT_PTR ran =
        DialogBoxParamA(lookGlobals.hInstance, MAKEINTRESOURCEA(MSGBOX_TEMPLATE), owner,
                        VELTDLGMSGBOXDLGPROC, reinterpret_cast<LPARAM>(&params));
    ReenableDisabled(&params);
    if (ran < 0) return MessageBoxA(owner, shown.c_str(), caption, style);
    return params.MsgResult;
}
