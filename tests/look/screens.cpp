// Pictures of the program's dialogs for people to look at: each dialog
// template is made into a real dialog on the Wine desktop, filled with the
// kind of text the program shows in it, painted, and its window's pixels
// written to a BMP file in the folder given on the command line.
//
//   look_screens.exe <folder>     (scripts/screens runs it and makes PNGs)
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "look/look.h"
#include "tests/look/test_dialog_support.h"

namespace {

// The meter control of the status window belongs to the unpacking windows;
// these are its range and position messages.
constexpr UINT kMeterSetRange = WM_USER;
constexpr UINT kMeterSetPos = WM_USER + 2;

std::string LoadText(UINT id) {
  char text[512] = "";
  LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
  return text;
}

template <typename... Args>
std::string Format(UINT id, Args... args) {
  char text[512];
  wsprintfA(text, LoadText(id).c_str(), args...);
  return text;
}

// What each dialog shows when the program has filled it in.
void FillIn(HWND dialog, int id) {
  switch (id) {
    case 1047:
      SetDlgItemTextA(dialog, 1049, LoadText(1015).c_str());
      SetDlgItemTextA(dialog, 1050, "C:\\PRESENT\\SLIDES\\TITLE.PRS");
      SendDlgItemMessageA(dialog, 1051, kMeterSetRange, 0, 100);
      SendDlgItemMessageA(dialog, 1051, kMeterSetPos, 0, 42);
      break;
    case 1048:
      SetDlgItemTextA(dialog, 1056, Format(1013, "C:\\PRESENT\\SLIDES\\TITLE.PRS").c_str());
      break;
    case 3103:
      SetDlgItemTextA(dialog, 404, "C:\\PRESENT\\");
      SetDlgItemTextA(dialog, 402, Format(3004, 20480ul).c_str());
      SetDlgItemTextA(dialog, 403, Format(3003, 1234ul).c_str());
      SetDlgItemTextA(dialog, 401, Format(3005, 'C').c_str());
      InvalidateRect(GetDlgItem(dialog, 401), nullptr, FALSE);
      break;
  }
}

INT_PTR CALLBACK ScreenDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// The template with DS_NOFAILCREATE added, so that a dialog whose control
// class is not part of this program (the status window's meter, when the
// unpacking windows are not linked) is still shown, without that control.
std::vector<BYTE> TemplateCopy(int id) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /*RT_DIALOG*/);
  if (!found) return {};
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  std::vector<BYTE> copy(data, data + SizeofResource(nullptr, found));
  DWORD style;
  memcpy(&style, copy.data(), sizeof style);
  style |= DS_NOFAILCREATE;
  memcpy(copy.data(), &style, sizeof style);
  return copy;
}

struct Screen {
  int id;
  const char* name;
  bool look;
};

const Screen kScreens[] = {
    {256, "msgbox", true},         {1047, "status", true},
    {1047, "status", false},       {1048, "overwrite", true},
    {3100, "about", true},         {3101, "open-package", true},
    {3102, "select-directory", true}, {3103, "destination", true},
    {3103, "destination", false},
};

// Paints a shown dialog and writes its window's pixels.
bool Capture(HWND dialog, const Screen& screen, const std::string& folder) {
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
  RedrawWindow(dialog, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 10; ++i) looktest::Pump();
  const std::string path = folder + "\\" + std::to_string(screen.id) + "-" + screen.name +
                           (screen.look ? "-look-on" : "-look-off") + ".bmp";
  const bool written = looktest::WriteBmp(looktest::Pixels(dialog, looktest::Pixels::Window), path);
  std::printf("%s %s\n", written ? "wrote" : "could not write", path.c_str());
  return written;
}

// The two file choosers are the system's file dialogs dressed in the
// program's templates: they are shown through the system dialog, which
// fills the lists and hides the controls it does not use.
struct ChooserShot {
  const Screen* screen;
  const std::string* folder;
  bool written;
};
constexpr UINT kShoot = WM_APP;

UINT_PTR CALLBACK ChooserHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  static ChooserShot* shot;
  if (message == WM_INITDIALOG) {
    shot = reinterpret_cast<ChooserShot*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
    PostMessageA(dialog, kShoot, 0, 0);
  } else if (message == kShoot) {
    shot->written = Capture(dialog, *shot->screen, *shot->folder);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  return 0;
}

bool ShootChooser(const Screen& screen, const std::string& folder) {
  ChooserShot shot = {&screen, &folder, false};
  char path[MAX_PATH] = "";
  char filter[] = "Tavrin Packages (*.pkg)\0*.pkg\0";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hInstance = GetModuleHandleA(nullptr);
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrFilter = screen.id == 3101 ? filter : nullptr;
  ofn.lpstrInitialDir = "C:\\";
  // Without a title of its own the system dialog would show its own.
  ofn.lpstrTitle = screen.id == 3101 ? "Open Package" : "Select Directory";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  ofn.lpfnHook = ChooserHook;
  ofn.lpTemplateName = MAKEINTRESOURCEA(screen.id);
  ofn.lCustData = reinterpret_cast<LPARAM>(&shot);
  if (screen.id == 3101)
    GetOpenFileNameA(&ofn);
  else
    GetSaveFileNameA(&ofn);
  return shot.written;
}

bool Shoot(const Screen& screen, const std::string& folder) {
  looktest::UseLook(screen.look);
  if (screen.id == 3101 || screen.id == 3102) return ShootChooser(screen, folder);
  std::vector<BYTE> tpl = TemplateCopy(screen.id);
  if (tpl.empty()) return false;
  HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                           reinterpret_cast<DLGTEMPLATE*>(tpl.data()), nullptr,
                                           ScreenDialogProc, 0);
  if (!dialog) return false;
  FillIn(dialog, screen.id);
  const bool written = Capture(dialog, screen, folder);
  DestroyWindow(dialog);
  looktest::Pump();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: look_screens <folder>\n");
    return 2;
  }
  int failed = 0;
  for (const Screen& screen : kScreens) {
    if (!Shoot(screen, argv[1])) {
      std::fprintf(stderr, "look_screens: dialog %d could not be shown\n", screen.id);
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
