// Pictures of the program's dialogs for people to look at: the message box,
// the status window and the overwrite prompt as the program shows them, and
// every other dialog template made into a real dialog on the Wine desktop,
// each filled with the kind of text the program shows in it, painted, and its
// window's pixels written to a BMP file in the folder given on the command
// line.
//
//   look_screens.exe <folder>     (scripts/screens runs it and makes PNGs)
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "look/look.h"
#include "package/hosts/win32/win32_host.h"
#include "tests/look/test_dialog_support.h"
#include "unpack/unpack.h"

namespace {

constexpr char kLongPath[] =
    "C:\\PRESENTATIONS\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\SLIDES\\SUMMARY.PRS";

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
// class is missing is still shown, without that control.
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
    {3100, "about", true},       {3101, "open-package", true}, {3102, "select-directory", true},
    {3103, "destination", true}, {3103, "destination", false},
};

// Paints a shown dialog and writes its window's pixels.
bool Capture(HWND dialog, const Screen& screen, const std::string& folder,
             const std::string& detail = "") {
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 10; ++i) looktest::Pump();
    const std::string path = folder + "\\" + std::to_string(screen.id) + "-" + screen.name +
                             detail + (screen.look ? "-look-on" : "-look-off") + ".bmp";
    const bool written =
        looktest::WriteBmp(looktest::Pixels(dialog, looktest::Pixels::Window), path);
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

// --- Windows that run modally: shot from a timer inside their modal loop ---

struct ModalShot {
    Screen screen;
    std::string folder, detail;
    WPARAM endCommand;
    bool written;
};
ModalShot* modalShot;

BOOL CALLBACK FindShown(HWND hwnd, LPARAM lParam) {
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    if (IsWindowVisible(hwnd) && lstrcmpiA(name, LOOK_DIALOG_CLASS) == 0) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ShootModal(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShown, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;  // not up yet
    KillTimer(nullptr, timer);
    modalShot->written = Capture(dialog, modalShot->screen, modalShot->folder, modalShot->detail);
    PostMessageA(dialog, WM_COMMAND, modalShot->endCommand, 0);
}

template <typename Run>
bool ShootModalWith(const Screen& screen, const std::string& folder, const std::string& detail,
                    WPARAM endCommand, Run run) {
    looktest::UseLook(screen.look);
    ModalShot shot = {screen, folder, detail, endCommand, false};
    modalShot = &shot;
    SetTimer(nullptr, 0, 50, ShootModal);
    run();
    modalShot = nullptr;
    if (!shot.written)
        std::fprintf(stderr, "look_screens: %s%s was not shot\n", screen.name, detail.c_str());
    return shot.written;
}

// The message box in every style the program uses, each with a short
// message and with one that names a long path.
int ShootMessageBoxes(const std::string& folder) {
    struct Style {
        UINT style;
        UINT shortId, longId;
    };
    const Style styles[] = {
        {0x00, 1017, 1021}, {0x10, 1043, 1025}, {0x11, 1020, 1032}, {0x21, 1019, 1024},
        {0x24, 1005, 1018}, {0x40, 1004, 1012}, {0x41, 1019, 1022}, {0x124, 1005, 1013},
    };
    int failed = 0;
    for (const Style& s : styles)
        for (UINT id : {s.shortId, s.longId}) {
            const std::string text =
                id == 1012 ? Format(id, 3u, kLongPath, 'A') : Format(id, kLongPath);
            char name[32];
            wsprintfA(name, "-%03x-%s", s.style, id == s.shortId ? "short" : "long");
            const std::string caption = LoadText(1002);
            failed += !ShootModalWith({256, "msgbox", true}, folder, name, IDOK, [&] {
                LookMessageBox(nullptr, text.c_str(), caption.c_str(), s.style);
            });
        }
    return failed;
}

// The status window as the unpack driver fills it in, at 0, 42 and 100%.
int ShootStatusWindows(const std::string& folder) {
    Win32Host host;  // the status window's messages, were it to fail
    struct Stage {
        UINT phase;
        const char* file;
        LONG range, position;
        const char* name;
    };
    const Stage stages[] = {
        {1014, "", 1, 0, "-0"},
        {1015, "C:\\PRESENT\\SLIDES\\TITLE.PRS", 100, 42, "-42"},
        {1015, kLongPath, 2048, 2048, "-100"},
    };
    int failed = 0;
    for (bool look : {true, false})
        for (const Stage& stage : stages) {
            looktest::UseLook(look);
            UnpackJob job = {};
            job.host = &host;
            if (!CreateStatusWindow(&job)) {
                ++failed;
                continue;
            }
            SetDlgItemTextA(job.statusWindow, UNPACK_STATUS_LINE1, LoadText(stage.phase).c_str());
            SetDlgItemTextA(job.statusWindow, UNPACK_STATUS_LINE2, stage.file);
            SendDlgItemMessageA(job.statusWindow, UNPACK_METER, PMM_SETRANGE, 0, stage.range);
            SendDlgItemMessageA(job.statusWindow, UNPACK_METER, PMM_SETPOS, 0, stage.position);
            failed += !Capture(job.statusWindow, {1047, "status-window", look}, folder, stage.name);
            DestroyWindow(job.statusWindow);
            looktest::Pump();
        }
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: look_screens <folder>\n");
        return 2;
    }
    InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    const std::string folder = argv[1];
    int failed = ShootMessageBoxes(folder) + ShootStatusWindows(folder);
    for (bool look : {true, false})
        failed += !ShootModalWith({1048, "overwrite-prompt", look}, folder, "", UNPACK_OVERWRITE_NO,
                                  [] { AskOverwrite(nullptr, kLongPath); });
    for (const Screen& screen : kScreens) {
        if (!Shoot(screen, argv[1])) {
            std::fprintf(stderr, "look_screens: dialog %d could not be shown\n", screen.id);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
