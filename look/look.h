// The dialog look library: window classes for dialogs, buttons and group
// frames drawn in a three-dimensional look, the drawing primitives they share,
// and the settings behind them. This is the library's one public header.
//
// Every mapping of the library's window words, class values and messages onto
// Win32 is a named constant below, so that the classes agree on them in one
// place.
#pragma once

// Style bits 11 to 15 of a look dialog. They are macros so that the dialog
// templates of the resource script can use them too. The Win32 dialog
// manager reads 0x0800 to 0x2000 as DS_CENTER, DS_CENTERMOUSE and
// DS_CONTEXTHELP; of those the program's templates use only DLS_NOCENTER, on
// the message box, which places itself after creation in any case.
#define DLS_NOCENTER 0x0800L        // do not centre the dialog when it is created
#define DLS_BUTTONS_LEFT 0x1000L    // fit the panel's left inset to the first standard button
#define DLS_BUTTONS_TOP 0x2000L     // ... its top inset
#define DLS_BUTTONS_RIGHT 0x4000L   // ... its right inset
#define DLS_BUTTONS_BOTTOM 0x8000L  // ... its bottom inset

#ifndef RC_INVOKED

#include <windows.h>

#include "resources/string_ids.h"

// ---------------------------------------------------------------------------
// Process-wide state

// Filled by InitDialogLook and by the registration of the text button class.
struct LookGlobals {
    HINSTANCE hInstance;
    // Win32 has no procedure instances: the procedures are always registered as
    // they are, so this flag is kept only as the caller gave it, and dialogProc,
    // txtBtnProc and visualProc stay null.
    BOOL useDirectProcs;
    int cxScreen, cyScreen;
    int cxBorder, cyBorder;
    int cxDlgFrame, cyDlgFrame;
    int cyCaption;
    BYTE colorDisplay;    // 1 unless the screen has one bit per pixel in all
    int btnClsExtraBase;  // class extra bytes of the system button, made even
    int btnWndExtraBase;  // window extra bytes of the system button, made even
    // The system button's procedure, saved once. The look classes are ANSI
    // classes, so this is the button's ANSI procedure: call it through
    // CallWindowProcA.
    WNDPROC buttonProc;
    WNDPROC dialogProc, txtBtnProc, visualProc;
};
extern LookGlobals lookGlobals;

// Bits per pixel times planes of the screen. InitDialogLook asks this query
// once; a test may put its own query here to stand for a monochrome display.
using ScreenBitsQuery = int (*)();
extern ScreenBitsQuery lookScreenBitsQuery;
int QueryScreenBits();  // the real query of the screen's device context

BOOL InitDialogLook(HINSTANCE hInstance, BOOL useDirectProcs);

// ---------------------------------------------------------------------------
// Settings

enum ColorSource : BYTE {
    ColorSourceOwn = 0,     // the colours stored in the window
    ColorSourceParent = 1,  // the parent dialog's (text button and frame only)
    ColorSourceWindow = 2,  // the system window colours (not for a text button)
    ColorSourceButton = 3,  // the system button colours; every class's default
};

enum DrawNUI { DrawNUIOff = 0, DrawNUIOn = 1, DrawNUIColorOnly = 2 };

// One numbering for the class operations and the LM_GETVALUE/LM_SETVALUE
// messages. 0 to 18 and 25 are keys of the profile; 19 to 24 are groups.
enum LookSetting {
    DialogColorLower = 0,
    DialogColorUpper = 1,
    DialogBitmapUpper = 2,
    DialogColorHighlight = 3,
    DialogColorShadow = 4,
    DialogColorText = 5,
    DialogColorSource = 6,
    TxtBtnColorFace = 7,
    TxtBtnBitmapFace = 8,
    TxtBtnColorHighlight = 9,
    TxtBtnColorShadow = 10,
    TxtBtnColorText = 11,
    TxtBtnColorSource = 12,
    TxtBtnBitmapSource = 13,
    TxtBtnEmphasizeText = 14,
    VisualColorHighlight = 15,
    VisualColorShadow = 16,
    VisualColorText = 17,
    VisualColorSource = 18,
    DialogColors = 19,
    TxtBtnColors = 20,
    VisualColors = 21,
    DialogAll = 22,
    TxtBtnAll = 23,
    VisualAll = 24,
    DialogDrawNUI = 25,
    LookSettingCount = 26,
};

// The colours that look windows hand each other, in this order.
struct LookColors {
    COLORREF Lower;  // dialog: the lower panel; text button: the face
    COLORREF Upper;  // dialog: the upper surface
    COLORREF Highlight;
    COLORREF Shadow;
    COLORREF Text;
};

// A bitmap handle travels in a 32-bit class value or message value: GDI
// handles are 32-bit values, sign-extended on Win64.
inline DWORD LookValueOfHandle(HGDIOBJ handle) {
    return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle));
}
inline HBITMAP LookBitmapOfValue(DWORD value) {
    return reinterpret_cast<HBITMAP>(static_cast<LONG_PTR>(static_cast<LONG>(value)));
}

struct DialogSettings {
    COLORREF Lower;
    COLORREF Upper;  // or, with UpperIsBitmap, the value of a bitmap handle
    COLORREF Highlight;
    COLORREF Shadow;
    COLORREF Text;
    BYTE UpperIsBitmap : 1;
    BYTE DrawMode : 2;     // a DrawNUI value
    BYTE ColorSource : 3;  // a ColorSource
};

struct TxtBtnSettings {
    COLORREF Face;
    HBITMAP FaceBitmap;  // tiled over the face; null for none
    COLORREF Highlight;
    COLORREF Shadow;
    COLORREF Text;
    BYTE FaceIsBitmap : 1;
    BYTE BitmapSource : 1;  // take the parent dialog's upper bitmap as the face
    BYTE ColorSource : 3;
    BYTE EmphasizeText : 1;
};

struct VisualSettings {
    COLORREF Highlight;
    COLORREF Shadow;
    COLORREF Text;
    BYTE ColorSource : 3;
};

enum LookClass {
    LOOK_CLASS_DIALOG = 0,
    LOOK_CLASS_TXTBTN = 1,
    LOOK_CLASS_VISUAL = 2,
    LOOK_CLASS_COUNT = 3
};

// Profile value kinds of ReadProfileValue and WriteProfileValue.
enum ProfileKind {
    PROFILE_NOTHING = 0,
    PROFILE_COLOR = 1,
    PROFILE_INTEGER = 2,
    PROFILE_STRING = 3
};

// The profile file, in the Windows directory. Its section and keys are named
// by the texts LOOK_IDS_... of the string table.
constexpr char LOOK_PROFILE_FILE[] = "control.ini";
constexpr int LOOK_NAME_CHARS = 30;     // buffer of a section or key name
constexpr int LOOK_STRING_CHARS = 128;  // buffer of a string value

// settings points to the class's record (DialogSettings, TxtBtnSettings or
// VisualSettings); values receives 6, 6 or 4 class values.
BOOL LoadLookSettings(int classIndex, void* settings);
BOOL BuildClassValues(int classIndex, const void* settings, DWORD* values);

// A registered class's settings by number. value is a colour, an integer, a
// bitmap handle's value, or for the groups 19 to 24 a pointer to the record.
DWORD GetLookSetting(LPCSTR className, int number);  // (DWORD)-1 on failure
BOOL SetLookSetting(LPCSTR className, int number, LONG_PTR value);
BOOL SaveLookSetting(LPCSTR className, int number);

// kind PROFILE_COLOR: value is a COLORREF*, PROFILE_INTEGER an int*,
// PROFILE_STRING a buffer of LOOK_STRING_CHARS; each holds the default.
BOOL ReadProfileValue(LPCSTR section, UINT keyId, void* value, int kind);
// PROFILE_COLOR: value is the colour; PROFILE_INTEGER the number;
// PROFILE_STRING a pointer to the text.
BOOL WriteProfileValue(LPCSTR section, UINT keyId, LONG_PTR value, int kind);
void FormatColor(COLORREF color, char* buffer);  // "%d %d %d", 12 chars suffice

// ---------------------------------------------------------------------------
// Class values: 32-bit values in each class's extra bytes, at these offsets.

// Dialog.
constexpr int DLG_CV_FLAGS = 0;
constexpr int DLG_CV_LOWER = 4;
constexpr int DLG_CV_UPPER = 8;  // colour, or the bitmap with DLG_CVF_UPPERBITMAP
constexpr int DLG_CV_HIGHLIGHT = 12;
constexpr int DLG_CV_SHADOW = 16;
constexpr int DLG_CV_TEXT = 20;
constexpr int DLG_CLS_EXTRA = 24;
constexpr DWORD DLG_CVF_DRAWNUI = 0x4000;
constexpr DWORD DLG_CVF_UPPERBITMAP = 0x8000;

// Text button: offsets from lookGlobals.btnClsExtraBase, since its values
// follow the system button's own class extra bytes.
constexpr int TXB_CV_FLAGS = 0;
constexpr int TXB_CV_FACE = 4;
constexpr int TXB_CV_SHADOW = 8;
constexpr int TXB_CV_HIGHLIGHT = 12;
constexpr int TXB_CV_TEXT = 16;
constexpr int TXB_CV_BITMAP = 20;
constexpr int TXB_CLS_VALUES = 24;
constexpr DWORD TXB_CVF_FACEBITMAP = 0x1000;
constexpr DWORD TXB_CVF_EMPHASIZE = 0x4000;
constexpr DWORD TXB_CVF_BITMAPSOURCE = 0x8000;

// Visual frame.
constexpr int VIS_CV_SOURCE = 0;
constexpr int VIS_CV_HIGHLIGHT = 4;
constexpr int VIS_CV_SHADOW = 8;
constexpr int VIS_CV_TEXT = 12;
constexpr int VIS_CLS_EXTRA = 16;

constexpr DWORD CVF_SOURCE_MASK = 0x7;  // the ColorSource in every flags value

// Reading and writing one class value through a window of the class.
inline DWORD GetClassValue(HWND hwnd, int offset) {
    return static_cast<DWORD>(GetClassLongW(hwnd, offset));
}
inline void SetClassValue(HWND hwnd, int offset, DWORD value) {
    SetClassLongW(hwnd, offset, static_cast<LONG>(value));
}

// ---------------------------------------------------------------------------
// Window words: each record lives in a pointer-sized slot.

// The dialog's DialogLook at byte 34, after the dialog manager's
// DLGWINDOWEXTRA (30) bytes; 30 to 33 are unused. The text button and the
// visual frame read their parent's record here.
constexpr int DLG_WW_LOOK = 34;
constexpr int DLG_WND_EXTRA = DLG_WW_LOOK + static_cast<int>(sizeof(LONG_PTR));
// The text button's record at lookGlobals.btnWndExtraBase.
constexpr int TXB_WND_EXTRA = static_cast<int>(sizeof(LONG_PTR));  // added to the base
// The visual frame's record at byte 0.
constexpr int VIS_WW_STATE = 0;
constexpr int VIS_WND_EXTRA = static_cast<int>(sizeof(LONG_PTR));

// ---------------------------------------------------------------------------
// Classes and their messages

constexpr char LOOK_DIALOG_CLASS[] = "TavUnpkg.Dialog";
constexpr char LOOK_TXTBTN_CLASS[] = "TavUnpkg.TxtBtn";
constexpr char LOOK_VISUAL_CLASS[] = "TavUnpkg.Visual";

constexpr UINT LM_GETCOLORS = WM_USER + 101;  // lParam: LookColors*
constexpr UINT LM_GETVALUE = WM_USER + 102;   // wParam: setting or inset code
constexpr UINT LM_SETVALUE = WM_USER + 103;   // wParam as above; lParam: value

// Win32 sends one message per control type where the look's dialog expects
// one WM_CTLCOLOR with the type beside it: WM_CTLCOLORMSGBOX + CTLCOLOR_MSGBOX
// through WM_CTLCOLORMSGBOX + CTLCOLOR_STATIC.
inline int CtlColorTypeOf(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC
               ? static_cast<int>(message - WM_CTLCOLORMSGBOX)
               : -1;
}
inline UINT CtlColorMessageOf(int type) { return WM_CTLCOLORMSGBOX + static_cast<UINT>(type); }

BOOL RegisterLookClasses();
BOOL RegisterLookClass(int classIndex, LPCSTR className, UINT classStyle, const void* settings);
BOOL ReleaseLookProcs();

LRESULT CALLBACK VELTDLGDIALOGWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK VELTDLGTXTBTNWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK VELTDLGVISUALWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The dialog window

// Inset codes of LM_GETVALUE and LM_SETVALUE; LI_FROMCONTROL fits them to a
// control instead of setting a number.
constexpr UINT LI_LEFT = 0x1001;
constexpr UINT LI_TOP = 0x1002;
constexpr UINT LI_RIGHT = 0x1004;
constexpr UINT LI_BOTTOM = 0x1008;
constexpr UINT LI_FROMCONTROL = 0x2000;

// One per look dialog, in its window word DLG_WW_LOOK.
struct DialogLook {
    int insetLeft, insetTop, insetRight, insetBottom;
    int lastWidth, lastHeight;
    COLORREF Lower;
    COLORREF Upper;
    COLORREF Shadow;
    COLORREF Highlight;
    COLORREF Text;
    HBRUSH ctlBrush;      // the last brush handed out for a control colour; owned
    HBITMAP upperBitmap;  // not owned
    int bitmapWidth, bitmapHeight;
    HBITMAP closeBitmap;  // the system's close box; owned
    int closeWidth, closeHeight;
    BYTE flags;        // DLF_SOURCE_MASK: the ColorSource; DLF_DRAWNUI
    UINT pendingFits;  // inset codes still to fit to the first standard button
};
constexpr BYTE DLF_SOURCE_MASK = 0x07;
constexpr BYTE DLF_DRAWNUI = 0x08;

// ---------------------------------------------------------------------------
// Drawing primitives

constexpr UINT BEVEL_LEFT = 0x8000;
constexpr UINT BEVEL_TOP = 0x4000;
constexpr UINT BEVEL_RIGHT = 0x2000;
constexpr UINT BEVEL_BOTTOM = 0x1000;
constexpr UINT BEVEL_ALL = 0xF000;
constexpr UINT BEVEL_ROUND = 0x0800;
constexpr UINT BEVEL_STYLE_MASK = 0x003F;
constexpr UINT BEVEL_RAISED_THICK = 0;
constexpr UINT BEVEL_RAISED = 1;
constexpr UINT BEVEL_RAISED_THIN = 2;
constexpr UINT BEVEL_SUNKEN_THIN = 3;
constexpr UINT BEVEL_SUNKEN = 4;
constexpr UINT BEVEL_ETCHED = 0x3F;

// light is the first colour (highlight), dark the second (shadow).
void DrawBevel(HDC hdc, UINT flags, const RECT* rect, COLORREF light, COLORREF dark);
// Tiles anchored at the device origin, so neighbouring calls join seamlessly.
BOOL TileBitmap(HDC hdc, const RECT* rect, HBITMAP bitmap, int bitmapWidth, int bitmapHeight);
// Over the parent (a pop-up's owner) or the screen; size and z-order kept.
void CenterWindow(HWND hwnd, BOOL keepOnScreen);

// ---------------------------------------------------------------------------
// The look's message box: the platform's MessageBox arguments and results.
// The text is shown with every lone CR or LF as a CR LF pair; the caller's
// text is left as it is.
int LookMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// The request that LookMessageBox hands to its dialog (template 256), whose
// DWLP_USER points to it for the dialog's life.
struct MsgBoxParams {
    LPCSTR MsgText;
    LPCSTR MsgCaption;
    UINT MsgStyle;        // the MessageBox style word
    int MsgResult;        // the command that ended the box; 0 until then
    HLOCAL DisabledList;  // the windows the box disabled (HWND[]); null when none
    WORD DisabledCount;
};
// Set once the box has registered the look classes; until then every call
// tries again.
extern bool MsgBoxClassesReady;

INT_PTR CALLBACK VELTDLGMSGBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Disables one enabled top-level window of the task and records it; lParam is
// the MsgBoxParams.
BOOL CALLBACK VELTDLGMSGBOXENUMTASKWNDPROC(HWND hwnd, LPARAM lParam);

// ---------------------------------------------------------------------------
// Declarations of the dialog window, text button and visual frame modules.

#endif  // RC_INVOKED
