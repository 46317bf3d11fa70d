// The look's push button, check box and radio button: a superclass of the
// system button. The system button procedure keeps all of the behaviour
// (mouse and keyboard, check changes of automatic buttons, notifications,
// storage of text, font, style and state); this procedure watches the
// messages by which the system button changes its state, keeps a copy of that
// state, and paints the button itself whenever the parent dialog draws the
// look.
#include "look/internal.h"

namespace {

// The grey of a disabled button's text, whatever its text colour.
constexpr COLORREF DISABLED_TEXT = RGB(128, 128, 128);

LRESULT PassOn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(lookGlobals.buttonProc, hwnd, message, wParam, lParam);
}

// The kind a button style draws as; group boxes, user buttons and the
// undefined styles keep the kind the button had.
TxtBtnKind KindOfStyle(DWORD style, TxtBtnKind current) {
    switch (style & 0x0F) {
    case BS_PUSHBUTTON: return KindPush;
    case BS_DEFPUSHBUTTON: return KindDefault;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return KindCheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return KindRadio;
    case BS_3STATE:
    case BS_AUTO3STATE: return KindThreeState;
    default: return current;
    }
}

bool IsPushKind(TxtBtnKind kind) { return kind == KindPush || kind == KindDefault; }

void MeasureFont(HWND hwnd, TxtBtnState* s, HFONT font) {
    if (!s) return;
    if (HDC hdc = GetDC(hwnd)) {
        HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
        TEXTMETRICA tm;
        GetTextMetricsA(hdc, &tm);
        if (old) SelectObject(hdc, old);
        ReleaseDC(hwnd, hdc);
        s->BoxWidth = s->BoxHeight = tm.tmAscent;
        s->TextGap = tm.tmAveCharWidth;
    } else {
        LONG units = GetDialogBaseUnits();
        s->BoxWidth = s->BoxHeight = HIWORD(units);
        s->TextGap = LOWORD(units);
    }
}

bool CreateRecord(HWND hwnd, CREATESTRUCTA* cs) {
    const int base = lookGlobals.btnClsExtraBase;
    DWORD classFlags = GetClassValue(hwnd, base + TXB_CV_FLAGS);
    auto* s = static_cast<TxtBtnState*>(LocalAlloc(LPTR, sizeof(TxtBtnState)));
    if (!s) return false;
    s->Face = GetClassValue(hwnd, base + TXB_CV_FACE);
    s->Highlight = GetClassValue(hwnd, base + TXB_CV_HIGHLIGHT);
    s->Shadow = GetClassValue(hwnd, base + TXB_CV_SHADOW);
    s->Text = GetClassValue(hwnd, base + TXB_CV_TEXT);
    s->Kind = KindOfStyle(cs->style, KindPush);
    s->EmphasizeText = classFlags & TXB_CVF_EMPHASIZE;
    s->ParentBitmap = classFlags & TXB_CVF_BITMAPSOURCE;
    s->Redraw = true;
    s->Enabled = !(cs->style & WS_DISABLED);
    s->ColorSource = static_cast<BYTE>(classFlags & CVF_SOURCE_MASK);
    if ((classFlags & TXB_CVF_FACEBITMAP) && !s->ParentBitmap) {
        s->FaceBitmap = LookBitmapOfValue(GetClassValue(hwnd, base + TXB_CV_BITMAP));
        if (!LookDescribeBitmap(s->FaceBitmap, &s->FaceBitmapWidth, &s->FaceBitmapHeight)) {
            LocalFree(s);
            return false;
        }
    }
    KeepLookRecord(hwnd, LOOK_CLASS_TXTBTN, s);
    MeasureFont(hwnd, s, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    return true;
}

void DestroyRecord(HWND hwnd, TxtBtnState* s) {
    if (!s) return;
    LocalFree(s);
    KeepLookRecord(hwnd, LOOK_CLASS_TXTBTN, nullptr);
}

// Passes a message by which the system button would draw itself with that
// drawing suppressed, and lets the look repaint the button instead. Win32's
// WM_SETREDRAW works through the visible bit, so a hidden button is passed on
// plainly: turning drawing back on would show it.
LRESULT QuietPassOn(HWND hwnd, TxtBtnState* s, UINT message, WPARAM wParam, LPARAM lParam) {
    bool quiet = s && s->Redraw && (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) &&
                 LookDialogDrawsLook(GetParent(hwnd));
    if (!quiet) return PassOn(hwnd, message, wParam, lParam);
    PassOn(hwnd, WM_SETREDRAW, FALSE, 0);
    LRESULT result = PassOn(hwnd, message, wParam, lParam);
    PassOn(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return result;
}

// A state flag whose message repeats the state it has is swallowed: the
// system button does not see it and nothing is repainted.
LRESULT ChangeFlag(HWND hwnd, TxtBtnState* s, bool* flag, bool value, UINT message, WPARAM wParam,
                   LPARAM lParam) {
    if (*flag == value) return 0;
    *flag = value;
    return QuietPassOn(hwnd, s, message, wParam, lParam);
}

// --- Colours -------------------------------------------------------------

// A parent that follows the system's window colours gives its buttons the
// window colour as their face and the window text colour for the rest.
void RefreshColors(HWND hwnd, TxtBtnState* s) {
    if (s->ColorSource == ColorSourceParent &&
        SendMessageA(GetParent(hwnd), LM_GETVALUE, DialogColorSource, 0) == ColorSourceWindow) {
        s->Face = GetSysColor(COLOR_WINDOW);
        s->Text = s->Shadow = s->Highlight = GetSysColor(COLOR_WINDOWTEXT);
    } else {
        RefreshLookColors(hwnd, LOOK_CLASS_TXTBTN, s);
    }
}

// --- Painting --------------------------------------------------------------

// The bitmap on a push button's face, with its size; null for none.
HBITMAP FaceBitmapOf(HWND hwnd, const TxtBtnState* s, int* width, int* height) {
    if (!s->ParentBitmap) {
        *width = s->FaceBitmapWidth;
        *height = s->FaceBitmapHeight;
        return s->FaceBitmap;
    }
    auto bitmap = LookBitmapOfValue(
        static_cast<DWORD>(SendMessageA(GetParent(hwnd), LM_GETVALUE, DialogBitmapUpper, 0)));
    return LookDescribeBitmap(bitmap, width, height) ? bitmap : nullptr;
}

void FillWithBrush(HDC hdc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &rect, brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (brush) DeleteObject(brush);
}

// The background: a push face tiled in line with the parent dialog's own
// tiling (2 pixels further while pressed), or a plain colour.
void PaintBackground(HWND hwnd, HDC hdc, const TxtBtnState* s, const PAINTSTRUCT& ps) {
    if (IsPushKind(s->Kind)) {
        int bw = 0, bh = 0;
        if (HBITMAP bitmap = FaceBitmapOf(hwnd, s, &bw, &bh)) {
            RECT rect;
            GetClientRect(hwnd, &rect);
            MapWindowPoints(hwnd, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
            if (s->Pressed) OffsetRect(&rect, -2, -2);
            SetWindowOrgEx(hdc, rect.left, rect.top, nullptr);
            TileBitmap(hdc, &rect, bitmap, bw, bh);
            SetWindowOrgEx(hdc, 0, 0, nullptr);
            return;
        }
        FillWithBrush(hdc, ps.rcPaint, s->Face);
    } else {
        COLORREF lower =
            static_cast<COLORREF>(SendMessageA(GetParent(hwnd), LM_GETVALUE, DialogColorLower, 0));
        FillWithBrush(hdc, ps.rcPaint, lower);
    }
}

// A dark outer frame, 2 pixels for the default button, that leaves the four
// corner pixels alone, and the raised (or, pressed, sunken) bevel inside it.
void PaintPushFrame(HDC hdc, const TxtBtnState* s, int w, int h) {
    const int t = s->Kind == KindDefault ? 2 : 1;
    const RECT strips[] = {
        {1, 0, w - 2, t}, {0, 1, t, h - 2}, {1, h - t, w - 2, t}, {w - t, 1, t, h - 2}};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ old = brush ? SelectObject(hdc, brush) : nullptr;
    for (const RECT& strip : strips)  // each as x, y, width, height
        PatBlt(hdc, strip.left, strip.top, strip.right, strip.bottom, brush ? PATCOPY : BLACKNESS);
    if (brush) {
        SelectObject(hdc, old);
        DeleteObject(brush);
    }
    RECT inner = {t, t, w - t, h - t};
    UINT bevel =
        s->Pressed ? BEVEL_LEFT | BEVEL_TOP | BEVEL_SUNKEN : BEVEL_ALL | BEVEL_RAISED_THICK;
    DrawBevel(hdc, bevel, &inner, s->Highlight, s->Shadow);
}

void PaintBox(HDC hdc, const TxtBtnState* s, int h) {
    const int y0 = (h - s->BoxHeight) / 2;
    RECT box = {0, y0, s->BoxWidth, y0 + s->BoxHeight};
    UINT style = s->Pressed ? BEVEL_SUNKEN_THIN : BEVEL_RAISED_THIN;
    UINT shape = s->Kind == KindRadio ? BEVEL_ROUND : BEVEL_ALL;
    DrawBevel(hdc, shape | style, &box, s->Highlight, s->Shadow);
    if (!s->CheckState) return;

    RECT mark = box;
    InflateRect(&mark, -2, -2);
    if (s->Pressed) OffsetRect(&mark, 1, 1);
    if (s->Kind == KindRadio) {
        HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        Ellipse(hdc, mark.left, mark.top, mark.right, mark.bottom);
        SelectObject(hdc, old);
    } else if (s->Kind == KindThreeState && s->CheckState == 2) {
        HGDIOBJ old = SelectObject(hdc, GetStockObject(GRAY_BRUSH));
        Rectangle(hdc, mark.left, mark.top, mark.right, mark.bottom);
        SelectObject(hdc, old);
    } else {
        const int W = s->BoxWidth, H = s->BoxHeight, d = s->Pressed ? 1 : 0;
        POINT points[] = {{box.left + W / 2 + d, box.top + H / 4 + d},
                          {box.left + W / 4 + d, box.top + 3 * H / 4 + d},
                          {box.right + W / 4 + d, box.top + d}};
        HPEN pen = CreatePen(PS_SOLID, 2, s->Text);
        HGDIOBJ old = SelectObject(hdc, pen ? pen : GetStockObject(BLACK_PEN));
        Polyline(hdc, points, 3);
        SelectObject(hdc, old);
        if (pen) DeleteObject(pen);
    }
}

void PaintText(HWND hwnd, HDC hdc, const TxtBtnState* s, int w, int h) {
    char* text = LookCopyWindowText(hwnd);
    if (!text) return;

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    RECT measure = {0, 0, 0, 0};
    DrawTextA(hdc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    const int tw = measure.right - measure.left, th = measure.bottom - measure.top;
    RECT rect;
    rect.top = (h - th) / 2;
    if (IsPushKind(s->Kind)) {
        rect.left = (w - tw) / 2;
        if (s->Pressed) {
            rect.left += 2;
            rect.top += 2;
        }
    } else {
        rect.left = s->BoxWidth + s->TextGap;
    }
    rect.right = rect.left + tw;
    rect.bottom = rect.top + th;
    RECT around = rect;
    InflateRect(&around, 2, 1);

    // On a bitmap face the text stands on a patch of plain face colour.
    if (IsPushKind(s->Kind) && s->EmphasizeText && (s->FaceBitmap || s->ParentBitmap)) {
        if (HBRUSH brush = CreateSolidBrush(s->Face)) {
            FillRect(hdc, &around, brush);
            DeleteObject(brush);
        }
    }
    SetTextColor(hdc, IsWindowEnabled(hwnd) ? s->Text : DISABLED_TEXT);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    DrawTextA(hdc, text, -1, &rect, DT_SINGLELINE);
    SetBkMode(hdc, oldMode);
    if (s->Focused) DrawFocusRect(hdc, &around);
    if (oldFont) SelectObject(hdc, oldFont);
    LocalFree(text);
}

void Paint(HWND hwnd, TxtBtnState* s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (hdc && s->Redraw && IsWindowVisible(hwnd)) {
        RefreshColors(hwnd, s);
        // WM_ERASEBKGND erases nothing, so an invalidation that asked for
        // erasing reaches here as fErase.
        if (ps.fErase) PaintBackground(hwnd, hdc, s, ps);
        RECT client;
        GetClientRect(hwnd, &client);
        if (IsPushKind(s->Kind))
            PaintPushFrame(hdc, s, client.right, client.bottom);
        else
            PaintBox(hdc, s, client.bottom);
        PaintText(hwnd, hdc, s, client.right, client.bottom);
    }
    EndPaint(hwnd, &ps);
}

// Every message but the look messages, which the table answers.
LRESULT Handle(HWND hwnd, TxtBtnState* s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: DestroyRecord(hwnd, s); break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (s)
            return ChangeFlag(hwnd, s, &s->Focused, message == WM_SETFOCUS, message, wParam,
                              lParam);
        break;
    case WM_ENABLE:
        if (s) return ChangeFlag(hwnd, s, &s->Enabled, wParam != 0, message, wParam, lParam);
        break;
    case BM_SETSTATE:
        if (s) return ChangeFlag(hwnd, s, &s->Pressed, wParam != 0, message, wParam, lParam);
        break;
    case WM_SETREDRAW:
        if (s) s->Redraw = wParam != 0;
        break;
    case WM_PAINT:
        if (s && LookDialogDrawsLook(GetParent(hwnd))) {
            Paint(hwnd, s);
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 0;  // the paint draws the background
    case WM_SYSCOLORCHANGE:
        if (s && (s->ColorSource == ColorSourceParent || s->ColorSource == ColorSourceButton))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFONT: MeasureFont(hwnd, s, reinterpret_cast<HFONT>(wParam)); break;
    case BM_SETCHECK:
        if (s) s->CheckState = static_cast<BYTE>(wParam == BST_INDETERMINATE ? 2 : wParam ? 1 : 0);
        return QuietPassOn(hwnd, s, message, wParam, lParam);
    case BM_SETSTYLE:
        if (s) s->Kind = KindOfStyle(static_cast<DWORD>(wParam), s->Kind);
        return QuietPassOn(hwnd, s, message, wParam, lParam);
    // Win32's button also draws itself straight away when its text changes.
    case WM_SETTEXT: return QuietPassOn(hwnd, s, message, wParam, lParam);
    default: break;
    }
    return PassOn(hwnd, message, wParam, lParam);
}

const LookWindowClass kWindowClass = {
    LOOK_CLASS_TXTBTN,
    CreateRecord,
    HandleRecord<TxtBtnState, Handle>,
    OnRecord<TxtBtnState, RefreshColors>,
};

}  // namespace

LRESULT CALLBACK VELTDLGTXTBTNWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return LookWindowProc(kWindowClass, hwnd, message, wParam, lParam);
}
