// The progress meter: a control of its own class that shows how much of a
// range is done, as a blue bar growing from the left over white with the
// percentage centred on it, white over the bar and blue beside it. The whole
// client area is painted opaquely and the class has no background brush, so
// the meter does not flicker when it is moved on at every written block.
#include <algorithm>
#include <cstdio>

#include "unpack/internal.h"

namespace {

constexpr COLORREF BAR = RGB(0, 0, 255);
constexpr COLORREF GROUND = RGB(255, 255, 255);

void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// What the meter shows: the percentage and where the bar ends.
struct Picture {
    long long percent;
    long long split;
    bool operator==(const Picture& o) const { return percent == o.percent && split == o.split; }
};

// What the meter would show at `position` of its range.
Picture PictureAt(HWND hwnd, LONG position) {
    LONG range = GetWindowLongA(hwnd, PMW_RANGE);
    if (range == 0) {
        range = 1;
        position = 0;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    const long long w = client.right;
    // In 64 bits, so that no position of 32 bits makes the products wrap.
    // Beyond the range the bar covers the whole width, below 0 none of it.
    return {static_cast<long long>(position) * 100 / range,
            std::clamp(w * position / range, 0LL, w)};
}

Picture PictureOf(HWND hwnd) { return PictureAt(hwnd, GetWindowLongA(hwnd, PMW_POS)); }

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    const Picture picture = PictureOf(hwnd);
    const long long split = picture.split;
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%lld%%", picture.percent);

    const int saved = SaveDC(hdc);
    SetTextAlign(hdc, TA_CENTER | TA_TOP);
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(hdc, "X", 1, &extent);
    const int x = w / 2, y = (h - extent.cy) / 2;

    const RECT done = {0, 0, static_cast<int>(split), h};
    SetBkColor(hdc, BAR);
    SetTextColor(hdc, GROUND);
    ExtTextOutA(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, length, nullptr);
    const RECT rest = {static_cast<int>(split), 0, w, h};
    SetBkColor(hdc, GROUND);
    SetTextColor(hdc, BAR);
    ExtTextOutA(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, length, nullptr);
    RestoreDC(hdc, saved);
    EndPaint(hwnd, &ps);
}

}  // namespace

bool MeterWouldChange(HWND meter, LONG position) {
    return !(PictureAt(meter, position) == PictureOf(meter));
}

BOOL RegisterMeterClass(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PKGMETERWNDPROC;
    wc.cbWndExtra = PMW_EXTRA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = PKG_METER_CLASS;
    return RegisterClassA(&wc) != 0;
}

LRESULT CALLBACK PKGMETERWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case PMM_SETRANGE:
    case PMM_SETPOS: {
        // Moved at every block of a run: it is painted again only when what
        // it shows changes, so that a push that moves neither the percentage
        // nor the bar's end by a pixel costs no drawing.
        const Picture before = PictureOf(hwnd);
        SetWindowLongA(hwnd, message == PMM_SETRANGE ? PMW_RANGE : PMW_POS,
                       static_cast<LONG>(lParam));
        if (!(PictureOf(hwnd) == before)) Repaint(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case PMM_GETRANGE: return GetWindowLongA(hwnd, PMW_RANGE);
    case PMM_GETPOS: return GetWindowLongA(hwnd, PMW_POS);
    case WM_CREATE:
        SendMessageA(hwnd, PMM_SETRANGE, 0, 100);
        SendMessageA(hwnd, PMM_SETPOS, 0, 50);
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;  // never given the focus
    case WM_PAINT: Paint(hwnd); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
