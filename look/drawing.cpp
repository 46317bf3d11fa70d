// The drawing primitives every look window shares: bevelled edges, tiled
// bitmaps and centring. Each leaves the device context as it found it.
#include <algorithm>

#include "look/look.h"

namespace {

// Paints bevelled edges, repeats a bitmap over a rectangle and positions a window. DrawBevel
// splits its flags into a style and a set of sides, then hands over to one helper each for round,
// etched and plain edges. The helpers for straight sides change the selected brush without
// restoring it, so they rely on DrawBevel to put the old one back. CenterWindow reads the screen
// size from lookGlobals, which must be filled first.
struct BevelStyle {
    int left, top, right, bottom;  // widths in pixels
    bool lightTopLeft;             // raised: light top and left, dark bottom and right
};
// Indexed by the style number, so the rows must keep the order of BEVEL_RAISED_THICK (0) to
// BEVEL_SUNKEN (4).
constexpr BevelStyle kBevelStyles[] = {
    {2, 2, 2, 2, true},   // BEVEL_RAISED_THICK
    {1, 1, 2, 2, true},   // BEVEL_RAISED
    {1, 1, 1, 1, true},   // BEVEL_RAISED_THIN
    {1, 1, 1, 1, false},  // BEVEL_SUNKEN_THIN
    {2, 2, 1, 1, false},  // BEVEL_SUNKEN
};
constexpr UINT kSquareStyles = sizeof kBevelStyles / sizeof kBevelStyles[0];

// A pattern fill of the selected brush; an empty extent paints nothing.
void Fill(HDC hdc, int x, int y, int cx, int cy) {
    if (cx > 0 && cy > 0) PatBlt(hdc, x, y, cx, cy, PATCOPY);
}

// The side flags play no part here, and a style outside the table, BEVEL_ETCHED included, draws
// nothing.
void DrawRoundBevel(HDC hdc, UINT style, const RECT& r, COLORREF light, COLORREF dark) {
    if (style >= kSquareStyles) return;
    const BevelStyle& s = kBevelStyles[style];
    HPEN upperLeft = CreatePen(PS_INSIDEFRAME, s.left, s.lightTopLeft ? light : dark);
    HPEN lowerRight = CreatePen(PS_INSIDEFRAME, s.right, s.lightTopLeft ? dark : light);
    HGDIOBJ old = SelectObject(hdc, lowerRight ? lowerRight : GetStockObject(BLACK_PEN));
    // Arcs run counterclockwise by default, so this one covers the bottom and right; the second,
    // with its ends swapped, covers the top and left.
    Arc(hdc, r.left, r.top, r.right, r.bottom, r.left, r.bottom, r.right, r.top);
    SelectObject(hdc, upperLeft ? upperLeft : GetStockObject(WHITE_PEN));
    Arc(hdc, r.left, r.top, r.right, r.bottom, r.right, r.top, r.left, r.bottom);
    SelectObject(hdc, old);
    if (upperLeft) DeleteObject(upperLeft);
    if (lowerRight) DeleteObject(lowerRight);
}

void DrawSquareSides(HDC hdc, UINT flags, const BevelStyle& s, const RECT& r, HBRUSH light,
                     HBRUSH dark) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    HBRUSH topLeft = s.lightTopLeft ? light : dark;
    HBRUSH bottomRight = s.lightTopLeft ? dark : light;
    if (flags & BEVEL_LEFT) {
        SelectObject(hdc, topLeft);
        Fill(hdc, r.left, r.top, s.left, h);
    }
    if (flags & BEVEL_TOP) {
        SelectObject(hdc, topLeft);
        Fill(hdc, r.left, r.top, w, s.top);
    }
    if (flags & BEVEL_RIGHT) {
        SelectObject(hdc, bottomRight);
        if (!(flags & BEVEL_TOP)) {
            Fill(hdc, r.right - s.right, r.top, s.right, h);
        } else {
            // Mitred against the top: each column starts a row lower than the one
            // to its right.
            const int d = s.top >= s.right ? 0 : -1;
            // For BEVEL_RAISED, top 1 and right 2 give d = -1: the outer column starts at r.top
            // with height h, the next at r.top + 1 with h - 1. Equal widths give d = 0, which
            // leaves the corner pixel to the top side.
            for (int k = 1; k <= s.right; ++k) Fill(hdc, r.right - k, r.top + d + k, 1, h - d - k);
        }
    }
    if (flags & BEVEL_BOTTOM) {
        SelectObject(hdc, bottomRight);
        if (!(flags & BEVEL_LEFT)) {
            Fill(hdc, r.left, r.bottom - s.bottom, w, s.bottom);
        } else {
            // The same cut at the lower left: -1, for a bottom wider than the left, lets the
            // outermost row reach r.left.
            const int e = s.bottom <= s.left ? 0 : -1;
            for (int k = 1; k <= s.bottom; ++k)
                Fill(hdc, r.left + e + k, r.bottom - k, w - e - k, 1);
        }
    }
}

// A double line on each side, dark outside and light inside.
void DrawEtchedSides(HDC hdc, UINT flags, const RECT& r, HBRUSH light, HBRUSH dark) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    struct Line {
        int x, y, cx, cy;
    };
    struct Side {
        UINT flag;
        Line light, dark;
    };
    // In a 10 by 10 rectangle at the origin, the left side has dark x = 0 and light x = 1, the
    // right side dark x = 8 and light x = 9.
    const Side sides[] = {
        {BEVEL_LEFT, {r.left + 1, r.top + 1, 1, h - 3}, {r.left, r.top, 1, h - 1}},
        {BEVEL_TOP, {r.left + 1, r.top + 1, w - 3, 1}, {r.left, r.top, w - 1, 1}},
        {BEVEL_RIGHT, {r.right - 1, r.top + 1, 1, h - 1}, {r.right - 2, r.top, 1, h - 1}},
        {BEVEL_BOTTOM, {r.left + 1, r.bottom - 1, w - 1, 1}, {r.left, r.bottom - 2, w - 1, 1}},
    };
    for (const Side& side : sides) {
        if (!(flags & side.flag)) continue;
        SelectObject(hdc, light);
        Fill(hdc, side.light.x, side.light.y, side.light.cx, side.light.cy);
        SelectObject(hdc, dark);
        Fill(hdc, side.dark.x, side.dark.y, side.dark.cx, side.dark.cy);
    }
}

// The non-negative remainder, so that tiles keep their place left of and
// above the origin too.
int Wrap(int value, int period) { return ((value % period) + period) % period; }

}  // namespace

void DrawBevel(HDC hdc, UINT flags, const RECT* rect, COLORREF light, COLORREF dark) {
    const UINT style = flags & BEVEL_STYLE_MASK;
    if (flags & BEVEL_ROUND) {
        DrawRoundBevel(hdc, style, *rect, light, dark);
        return;
    }
    // BEVEL_ETCHED (0x3F) lies beyond the table but has its own helper; other unknown styles leave
    // before a brush is made.
    if (style != BEVEL_ETCHED && style >= kSquareStyles) return;
    HBRUSH lightBrush = CreateSolidBrush(light);
    HBRUSH darkBrush = CreateSolidBrush(dark);
    HBRUSH useLight = lightBrush ? lightBrush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH useDark = darkBrush ? darkBrush : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    HGDIOBJ old = SelectObject(hdc, useLight);
    if (style == BEVEL_ETCHED)
        DrawEtchedSides(hdc, flags, *rect, useLight, useDark);
    else
        DrawSquareSides(hdc, flags, kBevelStyles[style], *rect, useLight, useDark);
    // The created brushes must be out of the context before they are deleted; the stock fallbacks
    // are left alone.
    SelectObject(hdc, old);
    if (lightBrush) DeleteObject(lightBrush);
    if (darkBrush) DeleteObject(darkBrush);
}

BOOL TileBitmap(HDC hdc, const RECT* rect, HBITMAP bitmap, int bitmapWidth, int bitmapHeight) {
    // Also keeps Wrap from dividing by zero.
    if (bitmapWidth <= 0 || bitmapHeight <= 0) return FALSE;
    HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return FALSE;
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT& r = *rect;
    const int sx0 = Wrap(r.left, bitmapWidth);
    // The first column may begin inside a tile: with r.left = -3 and a width of 8, sx0 is 5 and 3
    // pixels remain, so the next tile starts at x = 0.
    const int firstWidth = std::min(bitmapWidth - sx0, static_cast<int>(r.right - r.left));
    int sy = Wrap(r.top, bitmapHeight);
    int rowHeight = std::min(bitmapHeight - sy, static_cast<int>(r.bottom - r.top));
    // The step order matters: y advances by the height just drawn before rowHeight returns to a
    // full tile.
    for (int y = r.top; y < r.bottom; y += rowHeight, sy = 0, rowHeight = bitmapHeight) {
        rowHeight = std::min(rowHeight, static_cast<int>(r.bottom - y));
        int sx = sx0, width = firstWidth;
        for (int x = r.left; x < r.right; x += width, sx = 0, width = bitmapWidth) {
            width = std::min(width, static_cast<int>(r.right - x));
            BitBlt(hdc, x, y, width, rowHeight, memory, sx, sy, SRCCOPY);
        }
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    return TRUE;
}

void CenterWindow(HWND hwnd, BOOL keepOnScreen) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    int x, y;
    // For a pop-up the parent is its owner; pop-ups are placed on the screen,
    // children relative to their parent.
    if (HWND parent = GetParent(hwnd)) {
        RECT p;
        GetWindowRect(parent, &p);
        // A parent from 100 to 500 and w = 200 give the offset 100; a pop-up adds p.left and lands
        // at 200.
        x = (p.right - w - p.left) / 2;
        y = (p.bottom - h - p.top) / 2;
        if (GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP) {
            x += p.left;
            y += p.top;
        }
    } else {
        x = (lookGlobals.cxScreen - w) / 2;
        y = (lookGlobals.cyScreen - h) / 2;
    }
    if (keepOnScreen) {
        x = std::min(x, lookGlobals.cxScreen - w);
        y = std::min(y, lookGlobals.cyScreen - h);
    }
    // The lower limit comes last and applies even without keepOnScreen: a window 1000 wide on a
    // screen of 800 goes from -200 to 0, keeping its left edge in view.
    x = std::max(x, 0);
    y = std::max(y, 0);
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
