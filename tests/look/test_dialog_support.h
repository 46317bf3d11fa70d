// Look dialogs for tests: templates built in memory, real dialogs made from
// them on the Wine desktop, and the pixels those dialogs show.
#pragma once

#include <string>
#include <vector>

#include "look/internal.h"

namespace looktest {

// Initialises the look and registers its classes once per process, and
// switches the look of dialogs created from now on (the class's
// DialogDrawNUI). False if the classes cannot be registered.
bool UseLook(bool on);

// A dialog template in memory (DLGTEMPLATE and its items), of the look's
// dialog class unless another is given, with the 8-point "MS Sans Serif".
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, DWORD exStyle, short cx, short cy, const wchar_t* caption = L"",
                 const wchar_t* className = L"TavUnpkg.Dialog");
  DialogTemplate& Control(const wchar_t* className, const wchar_t* text, WORD id, DWORD style,
                          short x, short y, short cx, short cy);
  const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Put(const wchar_t* text);
  void Align();
  std::vector<WORD> words_;
  size_t countAt_;
};

// What the test dialog procedure saw and what it answers.
struct DialogProbe {
  std::vector<WORD> clicked;        // ids of BN_CLICKED notifications
  HBRUSH ctlColorAnswer = nullptr;  // answered to every WM_CTLCOLOR* when set
};

// A modeless dialog made from a template; destroyed with the object.
class TestDialog {
 public:
  explicit TestDialog(const DialogTemplate& tpl, HWND owner = nullptr);
  ~TestDialog();
  TestDialog(const TestDialog&) = delete;
  TestDialog& operator=(const TestDialog&) = delete;
  HWND hwnd() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  DialogProbe probe;

 private:
  HWND hwnd_;
};

// Handles every waiting message and paints what is invalid.
void Pump();

// Puts a window at an exact pixel rectangle of its parent's client area.
void Place(HWND hwnd, int x, int y, int cx, int cy);
// Sizes a dialog so that its client area is cx by cy pixels.
void SetClientSize(HWND dialog, int cx, int cy);

// A copy of the pixels a window shows: its whole window or its client area.
class Pixels {
 public:
  enum Area { Client, Window };
  explicit Pixels(HWND hwnd, Area area = Client);
  COLORREF At(int x, int y) const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The bounding box of the pixels of one colour; empty when there are none.
  RECT BoundsOf(COLORREF color) const;
  int Count(COLORREF color) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<DWORD> bits_;  // top-down, 0x00RRGGBB
};

// Writes the pixels, or the part of them in `part`, as a 24-bit BMP file.
bool WriteBmp(const Pixels& pixels, const std::string& path, const RECT* part = nullptr);

// The pixels that differ between two shots of the same size, and the
// smallest rectangle that holds some points.
std::vector<POINT> Differences(const Pixels& a, const Pixels& b);
RECT BoundsOf(const std::vector<POINT>& points);

}  // namespace looktest
