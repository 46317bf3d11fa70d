// The look's dialog window: a dialog in the system's sense whose frame,
// caption and client area are painted in the look, with a recessed lower
// panel that can be fitted around a row or column of standard buttons.
// Everything it does not handle goes to the system's dialog procedure, so
// dialog procedures, controls and keyboard handling work as usual.

// The system's close-box bitmap, OBM_CLOSE, is one of its OEM resources.
#define OEMRESOURCE
#include <algorithm>

#include "look/internal.h"

namespace {

// How many characters of the window text the caption shows.
constexpr int CAPTION_CHARS = 128;

// The first standard button is the first of these ids the dialog has.
constexpr int FIRST_STANDARD_ID = IDOK;  // 1
constexpr int LAST_STANDARD_ID = IDNO;   // 7

const UINT INSET_CODES[] = {LI_LEFT, LI_TOP, LI_RIGHT, LI_BOTTOM};

// A code of a combination is present when all of its bits are.
bool HasCode(UINT codes, UINT code) { return (codes & code) == code; }

bool LookOn(const DialogLook* look) { return look && (look->flags & DLF_DRAWNUI); }

int* InsetOf(DialogLook* look, UINT code) {
    switch (code) {
    case LI_LEFT: return &look->insetLeft;
    case LI_TOP: return &look->insetTop;
    case LI_RIGHT: return &look->insetRight;
    default: return &look->insetBottom;
    }
}

// Colours that follow the system are read again before every use, so that
// a change of the system colours shows at the next painting.
void RefreshDialogColors(DialogLook* look) {
    // A dialog follows no parent, so it needs no window here.
    RefreshLookColors(nullptr, LOOK_CLASS_DIALOG, look);
}

HWND FirstStandardButton(HWND hwnd) {
    for (int id = FIRST_STANDARD_ID; id <= LAST_STANDARD_ID; ++id)
        if (HWND control = GetDlgItem(hwnd, id)) return control;
    return nullptr;
}

// Puts the panel edge about as far beyond the control as the client edge lies
// before it, so that the control stands in the middle of the margin.
void FitInsetsToControl(HWND hwnd, DialogLook* look, UINT codes, int controlId) {
    HWND control = controlId ? GetDlgItem(hwnd, controlId) : FirstStandardButton(hwnd);
    if (!control) return;
    RECT c, k;
    GetWindowRect(control, &c);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&c), 2);
    GetClientRect(hwnd, &k);
    if (HasCode(codes, LI_LEFT)) look->insetLeft = c.left + c.right - 1;
    if (HasCode(codes, LI_TOP)) look->insetTop = c.top + c.bottom - 1;
    if (HasCode(codes, LI_RIGHT)) look->insetRight = 2 * (k.right - 1) - c.right - c.left;
    if (HasCode(codes, LI_BOTTOM)) look->insetBottom = 2 * (k.bottom - 1) - c.bottom - c.top;
}

// --- Creation and destruction ---------------------------------------------

// Builds the record from the class values; false when the window must not be
// created.
bool CreateRecord(HWND hwnd, CREATESTRUCTA* cs) {
    auto* look = static_cast<DialogLook*>(LocalAlloc(LPTR, sizeof(DialogLook)));
    if (!look) return false;
    DWORD classFlags = GetClassValue(hwnd, DLG_CV_FLAGS);
    look->flags = static_cast<BYTE>(classFlags & CVF_SOURCE_MASK);
    if (classFlags & DLG_CVF_DRAWNUI) look->flags |= DLF_DRAWNUI;
    look->Lower = GetClassValue(hwnd, DLG_CV_LOWER);
    look->Shadow = GetClassValue(hwnd, DLG_CV_SHADOW);
    look->Highlight = GetClassValue(hwnd, DLG_CV_HIGHLIGHT);
    look->Text = GetClassValue(hwnd, DLG_CV_TEXT);
    if (classFlags & DLG_CVF_UPPERBITMAP) {
        look->upperBitmap = LookBitmapOfValue(GetClassValue(hwnd, DLG_CV_UPPER));
        if (!LookDescribeBitmap(look->upperBitmap, &look->bitmapWidth, &look->bitmapHeight)) {
            LocalFree(look);
            return false;
        }
    } else {
        look->Upper = GetClassValue(hwnd, DLG_CV_UPPER);
    }
    if (cs->style & (WS_BORDER | WS_DLGFRAME)) {
        look->closeBitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CLOSE));
        int width = 0;
        if (!look->closeBitmap ||
            !LookDescribeBitmap(look->closeBitmap, &width, &look->closeHeight)) {
            if (look->closeBitmap) DeleteObject(look->closeBitmap);
            LocalFree(look);
            return false;
        }
        look->closeWidth = width / 2;  // two images side by side
    }
    look->insetLeft = 4;
    look->insetTop = 4;
    look->insetRight = 5;
    look->insetBottom = 5;
    look->lastWidth = cs->cx;
    look->lastHeight = cs->cy;
    KeepLookRecord(hwnd, LOOK_CLASS_DIALOG, look);
    return true;
}

// The frame that the look paints: a 1-pixel outline, the modal frame's bands
// and lines, and a caption bar cyCaption - 1 high. Win32 would make every
// captioned window's frame as wide as a modal one and its caption a pixel
// taller, and leave strips that the painting does not reach.
void LookFrameInsets(DWORD style, DWORD exStyle, RECT* insets) {
    const bool caption = style & (WS_BORDER | WS_DLGFRAME);
    const bool modal = exStyle & WS_EX_DLGMODALFRAME;
    const int outline = caption || modal ? 1 : 0;
    const int cx = outline + (modal ? lookGlobals.cxDlgFrame : 0);
    const int cy = outline + (modal ? lookGlobals.cyDlgFrame : 0);
    *insets = {cx, cy + (caption ? lookGlobals.cyCaption - 1 : 0), cx, cy};
}

// The dialog manager sized the window for Win32's frame around the
// template's client area; the look's frame differs, so the window is sized
// again to keep that client area.
void KeepClientSize(HWND hwnd) {
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE),
                exStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
    RECT system = {0, 0, 0, 0}, look;
    AdjustWindowRectEx(&system, style, FALSE, exStyle);
    LookFrameInsets(style, exStyle, &look);
    const int dx = look.left + look.right - (system.right - system.left);
    const int dy = look.top + look.bottom - (system.bottom - system.top);
    if (!dx && !dy) return;
    RECT window;
    GetWindowRect(hwnd, &window);
    SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + dx,
                 window.bottom - window.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnCreate(HWND hwnd, DialogLook* look, const CREATESTRUCTA* cs) {
    if (LookOn(look)) KeepClientSize(hwnd);
    if (!(cs->style & DLS_NOCENTER)) CenterWindow(hwnd, TRUE);
    if (!look) return;
    // The controls do not exist yet: the first non-client painting fits.
    const DWORD styleBits[] = {DLS_BUTTONS_LEFT, DLS_BUTTONS_TOP, DLS_BUTTONS_RIGHT,
                               DLS_BUTTONS_BOTTOM};
    look->pendingFits = 0;
    for (int i = 0; i < 4; ++i)
        if (cs->style & styleBits[i]) look->pendingFits |= INSET_CODES[i];
}

void DestroyRecord(HWND hwnd, DialogLook* look) {
    if (!look) return;
    if (look->closeBitmap) DeleteObject(look->closeBitmap);
    if (look->ctlBrush) DeleteObject(look->ctlBrush);
    LocalFree(look);
    KeepLookRecord(hwnd, LOOK_CLASS_DIALOG, nullptr);
}

// --- Painting --------------------------------------------------------------

void PaintClient(HWND hwnd, DialogLook* look, HDC hdc) {
    RECT k;
    GetClientRect(hwnd, &k);
    RECT p = {k.left + look->insetLeft, k.top + look->insetTop, k.right - look->insetRight,
              k.bottom - look->insetBottom};
    RefreshDialogColors(look);

    HBRUSH made = look->upperBitmap ? nullptr : CreateSolidBrush(look->Upper);
    HBRUSH brush = made ? made : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    const RECT strips[] = {
        {k.left, k.top, k.right, p.top},
        {k.left, p.top, p.left, p.bottom},
        {p.right, p.top, k.right, p.bottom},
        {k.left, p.bottom, k.right, k.bottom},
    };
    // A patterned brush then starts at the window's origin.
    if (!look->upperBitmap) UnrealizeObject(brush);
    for (const RECT& strip : strips) {
        if (look->upperBitmap)
            TileBitmap(hdc, &strip, look->upperBitmap, look->bitmapWidth, look->bitmapHeight);
        else
            FillRect(hdc, &strip, brush);
    }
    if (made) DeleteObject(made);

    if (HBRUSH lower = CreateSolidBrush(look->Lower)) {
        FillRect(hdc, &p, lower);
        DeleteObject(lower);
    }
    bool thin = GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME;
    DrawBevel(hdc, BEVEL_ALL | (thin ? BEVEL_RAISED_THIN : BEVEL_RAISED), &k, look->Highlight,
              look->Shadow);
    DrawBevel(hdc, BEVEL_ALL | BEVEL_SUNKEN, &p, look->Highlight, look->Shadow);
}

// Fills rect with a solid brush, or with the stock object when none can be
// made; with neither, leaves it.
void FillSolid(HDC hdc, const RECT& rect, COLORREF color, int stockBrush) {
    if (HBRUSH brush = CreateSolidBrush(color)) {
        FillRect(hdc, &rect, brush);
        DeleteObject(brush);
    } else if (stockBrush >= 0) {
        FillRect(hdc, &rect, static_cast<HBRUSH>(GetStockObject(stockBrush)));
    }
}

// The modal frame: bands in the caption colour between a raised outer and a
// sunken inner line.
void PaintModalFrame(HDC hdc, DialogLook* look, RECT* r, bool active) {
    const int cx = lookGlobals.cxDlgFrame, cy = lookGlobals.cyDlgFrame;
    if (HBRUSH band =
            CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION))) {
        HGDIOBJ oldBrush = SelectObject(hdc, band);
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
        // With the null pen a rectangle covers its interior only.
        Rectangle(hdc, r->left, r->top, r->right, r->top + cy + 1);
        Rectangle(hdc, r->left, r->bottom - cy, r->right, r->bottom + 1);
        Rectangle(hdc, r->left, r->top, r->left + cx + 1, r->bottom);
        Rectangle(hdc, r->right - cx, r->top, r->right + 1, r->bottom);
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
        DeleteObject(band);
    }
    DrawBevel(hdc, BEVEL_ALL | BEVEL_RAISED_THIN, r, look->Highlight, look->Shadow);
    InflateRect(r, -(cx - 1), -(cy - 1));
    DrawBevel(hdc, BEVEL_ALL | BEVEL_SUNKEN_THIN, r, look->Highlight, look->Shadow);
    InflateRect(r, -1, -1);
}

// The close box: the left image of the system's close bitmap on light gray.
void PaintCloseBox(HDC hdc, DialogLook* look, RECT* r) {
    RECT b = {r->left, r->top, r->left + look->closeWidth + 1, r->bottom};
    FillRect(hdc, &b, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    if (HDC mem = CreateCompatibleDC(hdc)) {
        HGDIOBJ old = SelectObject(mem, look->closeBitmap);
        BitBlt(hdc, r->left + 1, r->top + (lookGlobals.cyCaption - look->closeHeight) / 2,
               look->closeWidth, look->closeHeight - 1, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DrawBevel(hdc, BEVEL_ALL | BEVEL_RAISED_THIN, &b, look->Highlight, look->Shadow);
    r->left += look->closeWidth;
}

void PaintCaption(HWND hwnd, HDC hdc, DialogLook* look, RECT r, DWORD style, bool active) {
    r.bottom = r.top + lookGlobals.cyCaption - 1;
    DrawBevel(hdc, BEVEL_LEFT | BEVEL_TOP | BEVEL_RIGHT | BEVEL_RAISED_THIN, &r, look->Highlight,
              look->Shadow);
    if (look->closeBitmap && (style & WS_SYSMENU)) PaintCloseBox(hdc, look, &r);
    r.left += 1;
    r.right -= 1;
    FillSolid(hdc, r, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION),
              active ? WHITE_BRUSH : GRAY_BRUSH);
    DrawBevel(hdc, BEVEL_ALL | BEVEL_RAISED_THIN, &r, look->Highlight, look->Shadow);

    char text[CAPTION_CHARS];
    if (GetWindowTextA(hwnd, text, CAPTION_CHARS) > 0) {
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        int oldMode = SetBkMode(hdc, TRANSPARENT);
        DrawTextA(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetBkMode(hdc, oldMode);
    }
}

void OnNcCalcSize(HWND hwnd, LPARAM lParam) {
    RECT* proposed = reinterpret_cast<RECT*>(lParam);  // the first rectangle either way
    RECT insets;
    LookFrameInsets(GetWindowLongA(hwnd, GWL_STYLE), GetWindowLongA(hwnd, GWL_EXSTYLE), &insets);
    proposed->left += insets.left;
    proposed->top += insets.top;
    proposed->right = std::max(proposed->left, proposed->right - insets.right);
    proposed->bottom = std::max(proposed->top, proposed->bottom - insets.bottom);
}

void PaintNonClient(HWND hwnd, DialogLook* look, bool active) {
    if (!IsWindowVisible(hwnd)) return;
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc) return;
    DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    DWORD exStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (look->pendingFits) {
        FitInsetsToControl(hwnd, look, look->pendingFits, 0);
        look->pendingFits = 0;
    }
    RefreshDialogColors(look);

    RECT window;
    GetWindowRect(hwnd, &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    HPEN made = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ oldPen = SelectObject(hdc, made ? made : GetStockObject(BLACK_PEN));
    MoveToEx(hdc, 0, 0, nullptr);
    LineTo(hdc, 0, h - 1);
    LineTo(hdc, w - 1, h - 1);
    LineTo(hdc, w - 1, 0);
    LineTo(hdc, 0, 0);
    SelectObject(hdc, oldPen);
    if (made) DeleteObject(made);

    RECT r = {1, 1, w - 1, h - 1};
    if (exStyle & WS_EX_DLGMODALFRAME) PaintModalFrame(hdc, look, &r, active);
    if (style & (WS_BORDER | WS_DLGFRAME)) PaintCaption(hwnd, hdc, look, r, style, active);
    ReleaseDC(hwnd, hdc);
}

// --- Control colours, resizing and the look messages -----------------------

// Static texts, buttons and message texts take the panel's colours. The
// answer is a brush of the record's: it lives until the next answer, so a
// control painting with it can rely on it.
HBRUSH AnswerCtlColor(HWND hwnd, DialogLook* look, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto dlgProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC))) {
        if (LRESULT own = CallWindowProcA(dlgProc, hwnd, message, wParam, lParam))
            return reinterpret_cast<HBRUSH>(own);
    }
    int type = CtlColorTypeOf(message);
    if (type != CTLCOLOR_MSGBOX && type != CTLCOLOR_BTN && type != CTLCOLOR_STATIC) return nullptr;
    RefreshDialogColors(look);
    HDC hdc = reinterpret_cast<HDC>(wParam);
    SetBkColor(hdc, look->Lower);
    SetTextColor(hdc, look->Text);
    if (look->ctlBrush) DeleteObject(look->ctlBrush);
    look->ctlBrush = CreateSolidBrush(look->Lower);
    return look->ctlBrush;
}

// Only the panel edges that moved are repainted.
void OnSize(HWND hwnd, DialogLook* look, LPARAM lParam) {
    const unsigned cx = LOWORD(lParam), cy = HIWORD(lParam);
    bool invalidated = false;
    if (cy != static_cast<unsigned>(look->lastHeight)) {
        int m = static_cast<int>(std::min<unsigned>(look->lastHeight, cy));
        RECT strip = {0, m - look->insetBottom - 1, static_cast<int>(cx), static_cast<int>(cy)};
        InvalidateRect(hwnd, &strip, TRUE);
        look->lastHeight = static_cast<int>(cy);
        invalidated = true;
    }
    if (cx != static_cast<unsigned>(look->lastWidth)) {
        int m = static_cast<int>(std::min<unsigned>(look->lastWidth, cx));
        RECT strip = {m - look->insetRight - 1, 0, static_cast<int>(cx), static_cast<int>(cy)};
        InvalidateRect(hwnd, &strip, TRUE);
        look->lastWidth = static_cast<int>(cx);
        invalidated = true;
    }
    if (invalidated) UpdateWindow(hwnd);
}

// The insets are read with a high word of 0; other numbers read as -1.
LRESULT GetInset(void* record, WPARAM number) {
    switch (number) {
    case LI_LEFT:
    case LI_TOP:
    case LI_RIGHT:
    case LI_BOTTOM:
        return static_cast<WORD>(
            *InsetOf(static_cast<DialogLook*>(record), static_cast<UINT>(number)));
    default: return -1;  // no such value
    }
}

// Any other number sets or fits each inset whose code it includes; a number
// of another class includes none and changes nothing.
void SetInsets(HWND hwnd, void* record, WPARAM number, LPARAM lParam) {
    auto* look = static_cast<DialogLook*>(record);
    if (HasCode(static_cast<UINT>(number), LI_FROMCONTROL)) {
        FitInsetsToControl(hwnd, look, static_cast<UINT>(number), LOWORD(lParam));
    } else {
        for (UINT code : INSET_CODES)
            if (HasCode(static_cast<UINT>(number), code))
                *InsetOf(look, code) = static_cast<short>(LOWORD(lParam));
    }
}

// Every message but the look messages, which the table answers.
LRESULT Handle(HWND hwnd, DialogLook* look, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: OnCreate(hwnd, look, reinterpret_cast<CREATESTRUCTA*>(lParam)); return 0;
    case WM_DESTROY: DestroyRecord(hwnd, look); break;
    case WM_SIZE:
        if (look) OnSize(hwnd, look, lParam);
        break;
    case WM_ERASEBKGND:
        if (LookOn(look)) {
            PaintClient(hwnd, look, reinterpret_cast<HDC>(wParam));
            return 1;
        }
        break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (LookOn(look)) {
            if (HBRUSH brush = AnswerCtlColor(hwnd, look, message, wParam, lParam))
                return reinterpret_cast<LRESULT>(brush);
        }
        break;
    case WM_NCCALCSIZE:
        if (LookOn(look)) {
            OnNcCalcSize(hwnd, lParam);
            return 0;
        }
        break;
    case WM_NCPAINT:
        if (LookOn(look)) {
            PaintNonClient(hwnd, look, GetActiveWindow() == hwnd);
            return 1;
        }
        break;
    case WM_NCACTIVATE:
        if (LookOn(look)) {
            PaintNonClient(hwnd, look, wParam != 0);
            return TRUE;
        }
        break;
    case WM_SETTEXT:
        // Win32's default procedure draws its own caption for the new text
        // straight away; the look's caption goes over it.
        if (LookOn(look)) {
            LRESULT result = DefDlgProcA(hwnd, message, wParam, lParam);
            PaintNonClient(hwnd, look, GetActiveWindow() == hwnd);
            return result;
        }
        break;
    default: break;
    }
    return DefDlgProcA(hwnd, message, wParam, lParam);
}

// Highlight, shadow and colour source show on the frame at once.
void RepaintFrame(HWND hwnd, DialogLook* look) {
    if (LookOn(look)) PaintNonClient(hwnd, look, GetActiveWindow() == hwnd);
}

const LookWindowClass kWindowClass = {
    LOOK_CLASS_DIALOG, CreateRecord, HandleRecord<DialogLook, Handle>,  nullptr,
    GetInset,          SetInsets,    OnRecord<DialogLook, RepaintFrame>};

}  // namespace

DialogLook* LookDialogRecord(HWND hwnd) {
    char name[sizeof LOOK_DIALOG_CLASS + 1];
    if (!hwnd || !GetClassNameA(hwnd, name, sizeof name) || lstrcmpiA(name, LOOK_DIALOG_CLASS) != 0)
        return nullptr;
    return static_cast<DialogLook*>(LookRecordOf(hwnd, LOOK_CLASS_DIALOG));
}

bool LookDialogDrawsLook(HWND hwnd) { return LookOn(LookDialogRecord(hwnd)); }

LRESULT CALLBACK VELTDLGDIALOGWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return LookWindowProc(kWindowClass, hwnd, message, wParam, lParam);
}
