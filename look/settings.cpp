// The look's settings: the process-wide state, the three settings records,
// their class values, and the profile file that holds the one switch read.
#include <cstdio>
#include <cstring>

#include "look/internal.h"

// Gathers the screen facts the other code relies on, then turns system colours and one profile
// switch into settings records, and records into arrays of class values. InitDialogLook has to run
// first, because string loading, temporary windows and the display-dependent drawing mode read
// lookGlobals. A record is filled by LoadLookSettings and checked and packed by BuildClassValues;
// both report failure before touching their output. The profile helpers find key names in the
// string table and convert between text and typed values.
LookGlobals lookGlobals;
// InitDialogLook calls through this pointer, so a replacement counts only if it is set before that
// call.
ScreenBitsQuery lookScreenBitsQuery = QueryScreenBits;

int QueryScreenBits() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 1;
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

BOOL InitDialogLook(HINSTANCE hInstance, BOOL useDirectProcs) {
    lookGlobals.hInstance = hInstance;
    lookGlobals.useDirectProcs = useDirectProcs;
    lookGlobals.cxScreen = GetSystemMetrics(SM_CXSCREEN);
    lookGlobals.cyScreen = GetSystemMetrics(SM_CYSCREEN);
    lookGlobals.cxBorder = GetSystemMetrics(SM_CXBORDER);
    lookGlobals.cyBorder = GetSystemMetrics(SM_CYBORDER);
    lookGlobals.cxDlgFrame = GetSystemMetrics(SM_CXDLGFRAME);
    lookGlobals.cyDlgFrame = GetSystemMetrics(SM_CYDLGFRAME);
    lookGlobals.cyCaption = GetSystemMetrics(SM_CYCAPTION);
    lookGlobals.colorDisplay = lookScreenBitsQuery() == 1 ? 0 : 1;
    return TRUE;
}

HWND CreateLookTempWindow(LPCSTR className) {
    return CreateWindowExA(WS_EX_NOPARENTNOTIFY, className, "", WS_CHILD | WS_DISABLED, 0, 0, 0, 0,
                           HWND_MESSAGE, nullptr, lookGlobals.hInstance, nullptr);
}

// ---------------------------------------------------------------------------
// The profile

BOOL LoadLookName(UINT id, char (&name)[LOOK_NAME_CHARS]) {
    return LoadStringA(lookGlobals.hInstance, id, name, LOOK_NAME_CHARS) > 0;
}

void FormatColor(COLORREF color, char* buffer) {
    wsprintfA(buffer, "%d %d %d", GetRValue(color), GetGValue(color), GetBValue(color));
}

// Up to three numbers, each run of digits one number, anything else a
// separator; the missing ones count as 0.
static COLORREF ParseColor(const char* text) {
    WORD numbers[3] = {0, 0, 0};
    int count = 0;
    for (const char* p = text; *p && count < 3;) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        WORD n = 0;
        for (; *p >= '0' && *p <= '9'; ++p) n = static_cast<WORD>(n * 10 + (*p - '0'));
        numbers[count++] = n;
    }
    return RGB(numbers[0] & 0xFF, numbers[1] & 0xFF, numbers[2] & 0xFF);
}

BOOL ReadProfileValue(LPCSTR section, UINT keyId, void* value, int kind) {
    char key[LOOK_NAME_CHARS];
    if (!LoadLookName(keyId, key)) return FALSE;
    switch (kind) {
    case PROFILE_COLOR: {
        COLORREF* color = static_cast<COLORREF*>(value);
        char current[16], text[16];
        FormatColor(*color, current);
        GetPrivateProfileStringA(section, key, current, text, sizeof text, LOOK_PROFILE_FILE);
        if (lstrcmpiA(text, current) != 0) *color = ParseColor(text);
        break;
    }
    case PROFILE_INTEGER: {
        int* number = static_cast<int*>(value);
        *number = static_cast<int>(GetPrivateProfileIntA(section, key, *number, LOOK_PROFILE_FILE));
        break;
    }
    case PROFILE_STRING: {
        char* buffer = static_cast<char*>(value);
        char current[LOOK_STRING_CHARS];
        lstrcpynA(current, buffer, LOOK_STRING_CHARS);
        GetPrivateProfileStringA(section, key, current, buffer, LOOK_STRING_CHARS,
                                 LOOK_PROFILE_FILE);
        break;
    }
    }
    return TRUE;
}

BOOL WriteProfileValue(LPCSTR section, UINT keyId, LONG_PTR value, int kind) {
    if (kind == PROFILE_NOTHING) return TRUE;
    char key[LOOK_NAME_CHARS];
    if (!LoadLookName(keyId, key)) return FALSE;
    char text[16];
    LPCSTR written = text;
    switch (kind) {
    case PROFILE_COLOR: FormatColor(static_cast<COLORREF>(value), text); break;
    case PROFILE_INTEGER: wsprintfA(text, "%d", static_cast<int>(value)); break;
    default: written = reinterpret_cast<LPCSTR>(value); break;
    }
    return WritePrivateProfileStringA(section, key, written, LOOK_PROFILE_FILE);
}

// ---------------------------------------------------------------------------
// Settings records and class values

BOOL LoadLookSettings(int classIndex, void* settings) {
    if (classIndex < 0 || classIndex >= LOOK_CLASS_COUNT) return FALSE;
    char section[LOOK_NAME_CHARS];
    if (!LoadLookName(LOOK_IDS_SECTION, section)) return FALSE;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    switch (classIndex) {
    case LOOK_CLASS_DIALOG: {
        // The one key read: whether the look is drawn. Colours, bitmaps and
        // sources in the profile do not reach the classes.
        int drawNUI = DrawNUIColorOnly;
        if (!ReadProfileValue(section, LOOK_IDS_DIALOG_DRAW_NUI, &drawNUI, PROFILE_INTEGER))
            return FALSE;
        if (drawNUI == DrawNUIColorOnly) drawNUI = lookGlobals.colorDisplay;
        DialogSettings s = {};
        s.Lower = s.Upper = face;
        s.Highlight = highlight;
        s.Shadow = shadow;
        s.Text = text;
        s.ColorSource = ColorSourceButton;
        s.DrawMode = drawNUI == DrawNUIOn ? DrawNUIOn : DrawNUIOff;
        *static_cast<DialogSettings*>(settings) = s;
        break;
    }
    case LOOK_CLASS_TXTBTN: {
        TxtBtnSettings s = {};
        s.Face = face;
        s.Highlight = highlight;
        s.Shadow = shadow;
        s.Text = text;
        s.ColorSource = ColorSourceButton;
        s.EmphasizeText = 1;
        *static_cast<TxtBtnSettings*>(settings) = s;
        break;
    }
    default: {
        VisualSettings s = {};
        s.Highlight = highlight;
        s.Shadow = shadow;
        s.Text = text;
        s.ColorSource = ColorSourceButton;
        *static_cast<VisualSettings*>(settings) = s;
        break;
    }
    }
    return TRUE;
}

BOOL BuildClassValues(int classIndex, const void* settings, DWORD* values) {
    switch (classIndex) {
    case LOOK_CLASS_DIALOG: {
        const auto& s = *static_cast<const DialogSettings*>(settings);
        if ((s.UpperIsBitmap && s.Upper == 0) || s.ColorSource == ColorSourceParent ||
            s.ColorSource > ColorSourceButton)
            return FALSE;
        DWORD flags = s.ColorSource;
        if (s.DrawMode == DrawNUIOn || (s.DrawMode == DrawNUIColorOnly && lookGlobals.colorDisplay))
            flags |= DLG_CVF_DRAWNUI;
        if (s.UpperIsBitmap) flags |= DLG_CVF_UPPERBITMAP;
        const DWORD v[] = {flags, s.Lower, s.Upper, s.Highlight, s.Shadow, s.Text};
        memcpy(values, v, sizeof v);
        return TRUE;
    }
    case LOOK_CLASS_TXTBTN: {
        const auto& s = *static_cast<const TxtBtnSettings*>(settings);
        if ((s.FaceIsBitmap && !s.FaceBitmap) || s.ColorSource == ColorSourceWindow ||
            s.ColorSource > ColorSourceButton)
            return FALSE;
        DWORD flags = s.ColorSource;
        if (s.FaceIsBitmap) flags |= TXB_CVF_FACEBITMAP;
        if (s.EmphasizeText) flags |= TXB_CVF_EMPHASIZE;
        if (s.BitmapSource) flags |= TXB_CVF_BITMAPSOURCE;
        const DWORD v[] = {flags,       s.Face, s.Shadow,
                           s.Highlight, s.Text, LookValueOfHandle(s.FaceBitmap)};
        memcpy(values, v, sizeof v);
        return TRUE;
    }
    case LOOK_CLASS_VISUAL: {
        const auto& s = *static_cast<const VisualSettings*>(settings);
        if (s.ColorSource > ColorSourceButton) return FALSE;
        const DWORD v[] = {s.ColorSource, s.Highlight, s.Shadow, s.Text};
        memcpy(values, v, sizeof v);
        return TRUE;
    }
    }
    return FALSE;
}
