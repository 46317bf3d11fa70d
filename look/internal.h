// What the modules of the look library share among themselves only.
#pragma once

#include "look/look.h"

// A class's values are reached through a window of the class: a disabled,
// never shown child of the message-only window (Win32 has no child window
// without a parent), made and destroyed around each access.
HWND CreateLookTempWindow(LPCSTR className);

// --- The dialog window, as its text buttons and visual frames see it ---

// The DialogLook of a look dialog; null for any other window, so that a
// control never reads a record that is not there.
DialogLook* LookDialogRecord(HWND hwnd);
// Whether that dialog draws the look (its DialogDrawNUI flag), read anew at
// each paint and state change.
bool LookDialogDrawsLook(HWND hwnd);

// Loads the section name or a key name from the string table.
BOOL LoadLookName(UINT id, char (&name)[LOOK_NAME_CHARS]);

// A bitmap's size, only when the system describes it completely: a handle
// that is no bitmap gives false.
inline bool LookDescribeBitmap(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm;
  if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return false;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  return true;
}

// A zero-filled copy of a window's text from the local heap, for LocalFree;
// null when the window has no text or no memory can be had.
inline char* LookCopyWindowText(HWND hwnd) {
  int length = GetWindowTextLengthA(hwnd);
  if (length <= 0) return nullptr;
  auto* text = static_cast<char*>(LocalAlloc(LPTR, static_cast<SIZE_T>(length) + 1));
  if (text) GetWindowTextA(hwnd, text, length + 1);
  return text;
}
