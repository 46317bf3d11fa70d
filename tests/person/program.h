// tavunpkg.exe of this build, run in a process of its own as a person starts
// it, for the tests that drive the whole program from outside.
#pragma once

#include <windows.h>

#include <string>

namespace person {

// A program of this build by its path in the tree ("cli/tavpkg.exe"), as
// Windows names it; with TAV_PROGRAMS_DIR set, the program of that name in
// that directory instead (the release zip unpacked: tests/release).
std::string BuiltProgram(const std::string& inTree);

class Program {
public:
    // Its main window's class and caption.
    static constexpr char kFrameClass[] = "AfxFrameWnd";
    static constexpr char kTitle[] = "Tavrin Unpackage";

    // Where it is, as Windows names it (BuiltProgram).
    static std::string Path();

    // Started with the arguments (the command line after the program's name)
    // in the directory (null: this process's).
    explicit Program(const std::string& arguments = "", const char* directory = nullptr);
    // When it still runs, its main window is closed as a person closes it;
    // only a program that does not end of that within the time-out is ended
    // by force.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    // Its main window, waited for; `error` (when given) names the window on a
    // time-out.
    HWND MainWindow(std::string* error = nullptr) const;
    // The exit code once it has ended by itself; -1 when it still runs after
    // the time-out. `showed` (when given) tells whether a window of it was seen
    // on the screen meanwhile.
    long ExitCode(bool* showed = nullptr) const;

private:
    bool ShowsAWindow() const;

    bool started_ = false;
    PROCESS_INFORMATION process_ = {};
};

// Starts the program a second time while one runs: "" when that start ended
// by itself at once with exit code 1 (its start reports failure, with no
// message loop) and no window of it was seen meanwhile; else what it did.
std::string StartASecondTime();

// A window of the test's own, another program's as far as the program under
// test can tell, to put in front of it.
class OtherWindow {
public:
    OtherWindow();
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_;
};

}  // namespace person
