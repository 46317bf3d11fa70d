// Pictures of the shell's windows as the program shows them, for people to
// look at: the main window with its File menu open, the About box, the two
// choosers and the destination dialog over the sample package, each run by the shell's own classes and photographed by a
// person on a thread of their own before they close it.
//
//   shell_screens.exe <folder>     (scripts/screens runs it and makes PNGs)
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "shell/shell.h"
#include "tests/look/test_dialog_support.h"
#include "tests/person/person.h"

namespace {

UnpackApp app;
std::string folder;
std::string samplePackage;  // the sample package's first disk, as Windows names it
int failed = 0;

void Write(const looktest::Pixels& pixels, const char* name, const RECT* part = nullptr) {
    const std::string path = folder + "\\" + name + ".bmp";
    const bool written = looktest::WriteBmp(pixels, path, part);
    std::printf("%s %s\n", written ? "wrote" : "could not write", path.c_str());
    if (!written) ++failed;
}

// Photographs a dialog of the shell while it runs, then presses its button.
void Shoot(const char* caption, const char* name, int button, void (*run)(MainFrame*),
           MainFrame* frame) {
    const std::string error = person::WithPerson(
        "TavUnpkg.Dialog", caption, [&] { run(frame); },
        [&](HWND dialog) -> std::string {
            RedrawWindow(dialog, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            // The system dialog fills the choosers' lists after it starts.
            HWND directories = GetDlgItem(dialog, IDC_DIRECTORY_LIST);
            person::WaitUntil(
                [&] { return !directories || SendMessageA(directories, LB_GETCOUNT, 0, 0) > 0; });
            Write(looktest::Pixels(dialog, looktest::Pixels::Window), name);
            return person::PressButton(dialog, button);
        });
    if (!error.empty()) {
        std::fprintf(stderr, "shell_screens: %s: %s\n", name, error.c_str());
        ++failed;
    }
}

// The File menu dropped from the menu bar, with the window under it.
void ShootMenu(MainFrame* frame) {
    HWND main = frame->hwnd();
    std::thread person([&] {
        HWND menu = person::WaitForWindow("#32768", nullptr, GetCurrentProcessId());
        if (!menu) {
            std::fprintf(stderr, "shell_screens: the File menu never opened\n");
            ++failed;
        } else {
            RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT m, w, both;
            GetWindowRect(menu, &m);
            GetWindowRect(main, &w);
            UnionRect(&both, &m, &w);
            Write(looktest::Pixels(GetDesktopWindow(), looktest::Pixels::Window), "main-menu-open",
                  &both);
        }
        PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    person::Activate(main);
    // What Alt+F does: the menu loop runs here until the menu closes.
    SendMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    person.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_screens <folder>\n");
        return 2;
    }
    folder = argv[1];
    app.Start(GetModuleHandleA(nullptr), "", SW_SHOWNORMAL);
    app.InitApplication();
    looktest::UseLook(true);
    auto* frame = new MainFrame("");
    SetWindowPos(frame->hwnd(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(frame->hwnd(), SW_SHOW);
    UpdateWindow(frame->hwnd());

    ShootMenu(frame);
    Shoot(
        "About Tavrin Unpackage", "3100-about-box", IDOK,
        [](MainFrame* f) { CModalDialog(IDD_ABOUT, f).DoModal(); }, frame);
    // The sample package's first disk, so that the list shows a package.
    SetCurrentDirectoryA("Z:" TAV_SOURCE_DIR "\\examples\\disk1");
    Shoot(
        "Open Package", "3101-open-package", IDCANCEL,
        [](MainFrame* f) { OpenPackageDialog(f).DoModal(); }, frame);
    // The root, with the longest names a Windows root holds; a directory of
    // more entries than the list shows at once.
    Shoot(
        "Select Directory", "3102-select-directory", IDCANCEL,
        [](MainFrame* f) { SelectDirectoryDialog(f, "C:\\").DoModal(); }, frame);
    Shoot(
        "Select Directory", "3102-select-directory-long-list", IDCANCEL,
        [](MainFrame* f) { SelectDirectoryDialog(f, "C:\\windows").DoModal(); }, frame);
    // With the figures of the sample package and of the drive it lies on.
    samplePackage = "Z:" TAV_SOURCE_DIR "/examples/disk1/sample.pkg";
    for (char& c : samplePackage)
        if (c == '/') c = '\\';
    Shoot(
        "Unpackage", "3103-destination-dialog", IDCANCEL,
        [](MainFrame* f) { DestinationDialog(samplePackage.c_str(), f).DoModal(); }, frame);
    DestroyWindow(frame->hwnd());
    return failed ? 1 : 0;
}
