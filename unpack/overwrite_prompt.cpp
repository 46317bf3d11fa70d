// The question asked before an existing file is overwritten: "&Yes", "&No",
// "Ye&s to All" and "N&o to All". The dialog ends only by one of the four;
// Escape and Close arrive as Cancel, which it ignores. The driver keeps the
// sticky "to All" answers.
#include <cstdio>

#include "unpack/internal.h"

namespace {

constexpr int TEXT_CHARS = 512;

bool IsAnswer(int id) { return id >= UNPACK_OVERWRITE_YES && id <= UNPACK_OVERWRITE_NO_TO_ALL; }

}  // namespace

INT_PTR CALLBACK PKGOVERWRITEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      char format[TEXT_CHARS], question[TEXT_CHARS];
      if (LoadStringA(unpackModule.instance, UNPACK_IDS_FILE_EXISTS, format, TEXT_CHARS) <= 0) {
        EndDialog(dialog, -1);
        return FALSE;
      }
      // The name is an argument of the format: a percent sign in it is shown
      // as it is. A name too long for the buffer is cut, never overrun.
      std::snprintf(question, TEXT_CHARS, format, reinterpret_cast<LPCSTR>(lParam));
      SetDlgItemTextA(dialog, UNPACK_OVERWRITE_QUESTION, question);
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
