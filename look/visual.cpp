// The look's visual frame: a frame with a caption along the edges of its
// window that groups other controls of a look dialog. It takes no input (the
// mouse goes through it to whatever lies beneath, the focus moves on) and
// draws no background, so its inside shows what the dialog painted there.
#include "look/internal.h"

namespace {

enum FrameKind { VIS_ETCHED = 0, VIS_GROUP = 1, VIS_SUNKEN = 2, VIS_RAISED = 3 };
constexpr UINT FRAME_KIND_MASK = 0x0FFF;

UINT FrameKindOf(const VisualState* s) {
    UINT kind = s->FrameStyle & FRAME_KIND_MASK;
    return kind == VIS_GROUP || kind == VIS_SUNKEN || kind == VIS_RAISED
               ? kind
               : static_cast<UINT>(VIS_ETCHED);
}

// A group caption box begins one average character width right of the
// frame's left edge and is that much wider than its text, which is drawn
// centred in it; other captions are centred in the window.
void ComputeCaptionRect(HWND hwnd, VisualState* s, const char* text, const RECT& r) {
    s->CaptionRect = r;
    if (!text) return;
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    HGDIOBJ oldFont = s->CaptionFont ? SelectObject(hdc, s->CaptionFont) : nullptr;
    RECT measure = {0, 0, 0, 0};
    DrawTextA(hdc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_CENTER);
    const int tw = measure.right - measure.left, th = measure.bottom - measure.top;
    int left, top, width;
    if (FrameKindOf(s) == VIS_GROUP) {
        TEXTMETRICA tm;
        GetTextMetricsA(hdc, &tm);
        left = r.left + tm.tmAveCharWidth;
        width = tw + tm.tmAveCharWidth;
        top = r.top;
    } else {
        top = r.top + (r.bottom - r.top - th) / 2;
        left = r.left + (r.right - r.left - tw) / 2;
        width = tw;
    }
    if (oldFont) SelectObject(hdc, oldFont);
    ReleaseDC(hwnd, hdc);
    s->CaptionRect = {left, top, left + width, top + th};
}

bool CreateRecord(HWND hwnd, CREATESTRUCTA* cs) {
    auto* s = static_cast<VisualState*>(LocalAlloc(LPTR, sizeof(VisualState)));
    if (!s) return false;
    s->FrameStyle = LOWORD(cs->style);
    s->Shadow = GetClassValue(hwnd, VIS_CV_SHADOW);
    s->Highlight = GetClassValue(hwnd, VIS_CV_HIGHLIGHT);
    s->Text = GetClassValue(hwnd, VIS_CV_TEXT);
    s->ColorSource = static_cast<BYTE>(GetClassValue(hwnd, VIS_CV_SOURCE) & CVF_SOURCE_MASK);
    // The dialog manager's WM_SETFONT that follows measures again with the
    // dialog's font.
    ComputeCaptionRect(hwnd, s, cs->lpszName, RECT{0, 0, cs->cx, cs->cy});
    // A disabled window that does not paint over its sibling controls. Win32
    // fixed the style before this message, so it is changed on the window.
    cs->style |= WS_DISABLED | WS_CLIPSIBLINGS;
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(cs->style));
    KeepLookRecord(hwnd, LOOK_CLASS_VISUAL, s);
    return true;
}

void Paint(HWND hwnd, VisualState* s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) {
        EndPaint(hwnd, &ps);
        return;
    }
    RefreshLookColors(hwnd, LOOK_CLASS_VISUAL, s);
    RECT f;
    GetClientRect(hwnd, &f);
    HWND parent = GetParent(hwnd);
    const bool look = LookDialogDrawsLook(parent);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // Without the look every style is a plain 1-pixel line.
    const COLORREF light = look ? s->Highlight : frame, dark = look ? s->Shadow : frame;
    char* text = LookCopyWindowText(hwnd);
    UINT format;
    const UINT kind = FrameKindOf(s);
    if (kind == VIS_GROUP) {
        // The top line runs through the middle of the caption, whose box hides it.
        f.top += (s->CaptionRect.bottom - s->CaptionRect.top) / 2;
        DrawBevel(hdc, BEVEL_ALL | (look ? BEVEL_ETCHED : BEVEL_RAISED_THIN), &f, light, dark);
        COLORREF behind =
            look ? static_cast<COLORREF>(SendMessageA(parent, LM_GETVALUE, DialogColorLower, 0))
                 : GetSysColor(COLOR_WINDOW);
        if (HBRUSH brush = CreateSolidBrush(behind)) {
            FillRect(hdc, &s->CaptionRect, brush);
            DeleteObject(brush);
        }
        format = DT_SINGLELINE | DT_CENTER | DT_NOCLIP;
    } else {
        UINT style = !look                ? BEVEL_RAISED_THIN
                     : kind == VIS_SUNKEN ? BEVEL_SUNKEN_THIN
                     : kind == VIS_RAISED ? BEVEL_RAISED_THIN
                                          : BEVEL_ETCHED;
        DrawBevel(hdc, BEVEL_ALL | style, &f, light, dark);
        format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    }
    if (text) {
        HGDIOBJ oldFont = s->CaptionFont ? SelectObject(hdc, s->CaptionFont) : nullptr;
        int oldMode = SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, look ? s->Text : GetSysColor(COLOR_WINDOWTEXT));
        DrawTextA(hdc, text, -1, &s->CaptionRect, format);
        SetBkMode(hdc, oldMode);
        if (oldFont) SelectObject(hdc, oldFont);
        LocalFree(text);
    }
    EndPaint(hwnd, &ps);
}

// Every message but the look messages, which the table answers.
LRESULT Handle(HWND hwnd, VisualState* s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        if (s) {
            LocalFree(s);
            KeepLookRecord(hwnd, LOOK_CLASS_VISUAL, nullptr);
        }
        return 0;
    case WM_SETFOCUS: PostMessageA(GetParent(hwnd), WM_NEXTDLGCTL, 0, 0); return 0;
    case WM_SETTEXT:
        if (s) {
            RECT client;
            GetClientRect(hwnd, &client);
            ComputeCaptionRect(hwnd, s, reinterpret_cast<const char*>(lParam), client);
        }
        break;
    case WM_SETFONT: {
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        if (s) {
            s->CaptionFont = reinterpret_cast<HFONT>(wParam);
            // Without a copy of the text the old caption box stays.
            if (char* text = LookCopyWindowText(hwnd)) {
                RECT client;
                GetClientRect(hwnd, &client);
                ComputeCaptionRect(hwnd, s, text, client);
                LocalFree(text);
            }
        }
        return result;
    }
    case WM_PAINT:
        if (s) {
            Paint(hwnd, s);
            return 0;
        }
        break;
    case WM_ERASEBKGND: return 1;
    case WM_SYSCOLORCHANGE:
        if (s && s->ColorSource >= ColorSourceParent && s->ColorSource <= ColorSourceButton)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

const LookWindowClass kWindowClass = {LOOK_CLASS_VISUAL, CreateRecord,
                                      HandleRecord<VisualState, Handle>};

}  // namespace

LRESULT CALLBACK VELTDLGVISUALWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return LookWindowProc(kWindowClass, hwnd, message, wParam, lParam);
}
