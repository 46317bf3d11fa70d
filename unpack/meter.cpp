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

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  LONG position = static_cast<LONG>(SendMessageA(hwnd, PMM_GETPOS, 0, 0));
  LONG range = static_cast<LONG>(SendMessageA(hwnd, PMM_GETRANGE, 0, 0));
  if (range == 0) {
    range = 1;
    position = 0;
  }
  // In 64 bits, so that no position of 32 bits makes the products wrap.
  const long long percent = static_cast<long long>(position) * 100 / range;
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%lld%%", percent);

  const int saved = SaveDC(hdc);
  SetTextAlign(hdc, TA_CENTER | TA_TOP);
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right, h = client.bottom;
  // Beyond the range the bar covers the whole width, below 0 none of it.
  const long long split = std::clamp(static_cast<long long>(w) * position / range, 0LL,
                                     static_cast<long long>(w));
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
    case PMM_SETPOS:
      SetWindowLongA(hwnd, message == PMM_SETRANGE ? PMW_RANGE : PMW_POS,
                     static_cast<LONG>(lParam));
      Repaint(hwnd);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case PMM_GETRANGE:
      return GetWindowLongA(hwnd, PMW_RANGE);
    case PMM_GETPOS:
      return GetWindowLongA(hwnd, PMW_POS);
    case WM_CREATE:
      SendMessageA(hwnd, PMM_SETRANGE, 0, 100);
      SendMessageA(hwnd, PMM_SETPOS, 0, 50);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;  // never given the focus
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}
