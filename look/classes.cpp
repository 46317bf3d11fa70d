// Registration of the look's three window classes, each carrying its look
// settings as class values.
#include "look/internal.h"

namespace {

struct LookClassInfo {
    LPCSTR name;
    UINT style;
    WNDPROC proc;
};
const LookClassInfo kClasses[LOOK_CLASS_COUNT] = {
    {LOOK_DIALOG_CLASS, CS_GLOBALCLASS | CS_DBLCLKS, VELTDLGDIALOGWNDPROC},
    {LOOK_TXTBTN_CLASS, CS_GLOBALCLASS, VELTDLGTXTBTNWNDPROC},
    {LOOK_VISUAL_CLASS, CS_GLOBALCLASS, VELTDLGVISUALWNDPROC},
};

int RoundUpEven(int n) { return (n + 1) & ~1; }

// The text button is a superclass of the system button: it passes on what it
// does not handle to the button's own procedure, and its class values and
// record follow the button's own extra bytes. Fixed once per process.
BOOL SuperclassSystemButton() {
    if (lookGlobals.buttonProc) return TRUE;
    WNDCLASSA button;
    if (!GetClassInfoA(nullptr, "button", &button)) return FALSE;
    lookGlobals.btnClsExtraBase = RoundUpEven(button.cbClsExtra);
    lookGlobals.btnWndExtraBase = RoundUpEven(button.cbWndExtra);
    lookGlobals.buttonProc = button.lpfnWndProc;
    return TRUE;
}

}  // namespace

BOOL RegisterLookClass(int classIndex, LPCSTR className, UINT classStyle, const void* settings) {
    if (classIndex < 0 || classIndex >= LOOK_CLASS_COUNT) return FALSE;
    DWORD values[6];
    if (!BuildClassValues(classIndex, settings, values)) return FALSE;
    WNDCLASSA wc = {};
    wc.style = classStyle;
    wc.lpszClassName = className;
    wc.hInstance = lookGlobals.hInstance;
    wc.lpfnWndProc = kClasses[classIndex].proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    int firstValue = 0;
    switch (classIndex) {
    case LOOK_CLASS_DIALOG:
        wc.cbClsExtra = DLG_CLS_EXTRA;
        wc.cbWndExtra = DLG_WND_EXTRA;
        break;
    case LOOK_CLASS_TXTBTN:
        if (!SuperclassSystemButton()) return FALSE;
        firstValue = lookGlobals.btnClsExtraBase;
        wc.cbClsExtra = firstValue + TXB_CLS_VALUES;
        wc.cbWndExtra = lookGlobals.btnWndExtraBase + TXB_WND_EXTRA;
        break;
    default:
        wc.cbClsExtra = VIS_CLS_EXTRA;
        wc.cbWndExtra = VIS_WND_EXTRA;
        break;
    }
    if (!RegisterClassA(&wc)) return FALSE;

    // The window passes through the class's own procedure while the class
    // values are still 0; the procedures cope with that.
    HWND temp = CreateLookTempWindow(className);
    if (!temp) {
        UnregisterClassA(className, lookGlobals.hInstance);
        return FALSE;
    }
    for (int offset = firstValue, i = 0; offset < wc.cbClsExtra; offset += 4, ++i)
        SetClassValue(temp, offset, values[i]);
    DestroyWindow(temp);
    return TRUE;
}

BOOL RegisterLookClasses() {
    // One record buffer serves the three classes in turn.
    union {
        DialogSettings dialog;
        TxtBtnSettings txtBtn;
        VisualSettings visual;
    } settings;
    int registered = 0;
    for (int i = 0; i < LOOK_CLASS_COUNT; ++i) {
        WNDCLASSA existing;
        if (GetClassInfoA(lookGlobals.hInstance, kClasses[i].name, &existing)) continue;
        if (!LoadLookSettings(i, &settings) ||
            !RegisterLookClass(i, kClasses[i].name, kClasses[i].style, &settings)) {
            // Undo this call's registrations, the latest first.
            for (int j = i - 1; j >= 0; --j)
                if (registered & (1 << j))
                    UnregisterClassA(kClasses[j].name, lookGlobals.hInstance);
            return FALSE;
        }
        registered |= 1 << i;
    }
    return TRUE;
}

BOOL ReleaseLookProcs() {
    // Win32 procedures need no instances: there is nothing to free, only the
    // slots to clear.
    lookGlobals.dialogProc = lookGlobals.txtBtnProc = lookGlobals.visualProc = nullptr;
    return TRUE;
}
