// The question asked before an existing file is overwritten: "&Yes", "&No",
// "Ye&s to All" and "N&o to All". The dialog ends only by one of the four;
// Escape and Close arrive as Cancel, which it ignores. The driver keeps the
// sticky "to All" answers.
#include <algorithm>
#include <cstdio>
#include <string>

#include "unpack/internal.h"

namespace {

constexpr int TEXT_CHARS = 512;
constexpr char ELLIPSIS[] = "...";
// What the head of a shortened path keeps at least: a drive and its root.
constexpr size_t HEAD_CHARS = 3;

bool IsAnswer(int id) { return id >= UNPACK_OVERWRITE_YES && id <= UNPACK_OVERWRITE_NO_TO_ALL; }

// The path with only `keep` of its characters, the rest given up in the
// middle for an ellipsis. The file name, with the backslash before it, is
// the last to go; then the head down to its first characters.
std::string Shortened(const std::string& path, size_t keep) {
  if (keep >= path.size()) return path;
  const size_t slash = path.find_last_of('\\');
  const size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash;
  const size_t head = keep > nameLength ? keep - nameLength : std::min(keep, HEAD_CHARS);
  return path.substr(0, head) + ELLIPSIS + path.substr(path.size() - (keep - head));
}

// Whether the text fits the control as a static text draws it: wrapped at
// words, within its width and its height.
bool Fits(HDC hdc, const RECT& client, const char* text) {
  RECT needed = client;
  DrawTextA(hdc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  return needed.right <= client.right && needed.bottom <= client.bottom;
}

// The question in the lines of its control. A path too long for them is
// shortened in the middle, so that the question below it stays in sight.
// The path is an argument of the format: a percent sign in it is shown as
// it is. A name too long for the buffer is cut, never overrun.
void ShowQuestion(HWND dialog, const char* format, const char* path) {
  HWND control = GetDlgItem(dialog, UNPACK_OVERWRITE_QUESTION);
  char question[TEXT_CHARS];
  std::snprintf(question, TEXT_CHARS, format, path);
  RECT client;
  GetClientRect(control, &client);
  if (HDC hdc = GetDC(control)) {
    HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    const std::string whole = path;
    for (size_t keep = whole.size(); keep > 0 && !Fits(hdc, client, question); --keep)
      std::snprintf(question, TEXT_CHARS, format, Shortened(whole, keep - 1).c_str());
    SelectObject(hdc, old);
    ReleaseDC(control, hdc);
  }
  SetWindowTextA(control, question);
}

}  // namespace

INT_PTR CALLBACK PKGOVERWRITEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      char format[TEXT_CHARS];
      if (LoadStringA(unpackModule.instance, UNPACK_IDS_FILE_EXISTS, format, TEXT_CHARS) <= 0) {
        EndDialog(dialog, -1);
        return FALSE;
      }
      ShowQuestion(dialog, format, reinterpret_cast<LPCSTR>(lParam));
      return FALSE;
    }
    case WM_COMMAND:
      if (IsAnswer(LOWORD(wParam))) EndDialog(dialog, LOWORD(wParam));
      return FALSE;
    default:
      return FALSE;
  }
}

int AskOverwrite(HWND owner, LPCSTR fileName) {
  const INT_PTR answer =
      DialogBoxParamA(unpackModule.instance, MAKEINTRESOURCEA(UNPACK_OVERWRITE_TEMPLATE), owner,
                      PKGOVERWRITEDLGPROC, reinterpret_cast<LPARAM>(fileName));
  // Every answer is a button's id: anything else means the dialog failed.
  return IsAnswer(static_cast<int>(answer)) ? static_cast<int>(answer) : -1;
}
