/*
 * Starts a built program in a process of its own, follows it from outside and sees that it ends.
 * The path comes from an environment variable or the build tree and opens the command line. The
 * process id then ties windows to that process, while its handle tells when it has ended and with
 * which code. The check of a second start runs one more such process to its end and judges it by
 * exit code and windows.
 */
#include "tests/person/program.h"

#include "tests/person/person.h"

#include <cstdlib>

namespace person {

std::string BuiltProgram(const std::string& inTree) {
    const char* programs = std::getenv("TAV_PROGRAMS_DIR");
    // With D:\out set, "shell/tavunpkg.exe" becomes D:\out\tavunpkg.exe. A name without a slash is
    // taken whole, as npos + 1 wraps to 0.
    if (programs && *programs) return programs + ("\\" + inTree.substr(inTree.rfind('/') + 1));
    std::string path = "Z:" TAV_BINARY_DIR "/" + inTree;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string Program::Path() { return BuiltProgram("shell/tavunpkg.exe"); }

Program::Program(const std::string& arguments, const char* directory) {
    // The quotes keep a path with spaces together as the program's name.
    std::string line = "\"" + Path() + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    started_ = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, directory,
                              &startup, &process_) != 0;
}

Program::~Program() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        if (HWND main = FindTopWindow(kFrameClass, kTitle, id()))
            PostMessageA(main, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, kTimeoutMs) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
    }
    // TerminateProcess returns before the process is gone, so its end is waited for before the
    // handles are closed.
    WaitForSingleObject(process_.hProcess, kTimeoutMs);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND Program::MainWindow(std::string* error) const {
    return WaitForWindow(kFrameClass, kTitle, id(), error);
}

long Program::ExitCode(bool* showed) const {
    if (showed) *showed = false;
    const bool ended = WaitUntil([&] {
        // Looked for on every try, before the check for the end, since a window may show only
        // briefly.
        if (showed && ShowsAWindow()) *showed = true;
        return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
    });
    if (!ended) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
}

bool Program::ShowsAWindow() const {
    struct Search {
        DWORD id;
        bool found;
    } search = {id(), false};
    // A lambda handed over as a plain callback cannot capture, so the search travels through the
    // LPARAM. Returning false stops the enumeration at the first match.
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->id && IsWindowVisible(w)) s->found = true;
            return !s->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string StartASecondTime() {
    Program second;
    if (!second.started()) return "the second start did not start: " + Program::Path();
    bool showed = true;
    const long code = second.ExitCode(&showed);
    if (code == -1) return "the second start did not end at its start";
    if (code != 1) return "the second start ended with " + std::to_string(code) + ", not 1";
    if (showed) return "the second start showed a window";
    if (FindTopWindow(Program::kFrameClass, Program::kTitle, second.id()))
        return "the second start left a main window";
    return "";
}

OtherWindow::OtherWindow() {
    // STATIC is a system class, so nothing has to be registered. The window belongs to the
    // creating thread, and only that thread can destroy it.
    hwnd_ = CreateWindowExA(0, "STATIC", "Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                            300, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

OtherWindow::~OtherWindow() { DestroyWindow(hwnd_); }

}  // namespace person
