// Look dialogs for tests: templates built in memory, real dialogs made from
// them on the Wine desktop, and the pixels those dialogs show.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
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

// A person at the windows of the calling thread while that thread is busy in
// a modal loop (a message box, a modal dialog): the script runs on a thread
// of its own, finds windows by class and caption, reads them, types and
// presses buttons. Every wait has a time-out; a window that never came is a
// failure named after it, and then the script ends the calling thread's
// dialogs so that the modal loop returns.
class Person {
public:
    explicit Person(std::function<void(Person&)> script);
    ~Person();
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;
    // Waits for the script to end; its failures, if any, are then here.
    void Join();
    std::vector<std::string> failures;

    // A visible top-level window of the class and caption of the calling
    // thread; null, with a failure, after the time-out.
    HWND WaitFor(const char* className, const char* caption);
    // Waits until the window is gone; false, with a failure, after the time-out.
    bool WaitGone(HWND window, const char* name);
    // Keys go to the focus of the window's thread, as the keyboard's would.
    void Key(UINT vk);
    void Char(char c);
    void Click(HWND button);
    HWND Focus() const;
    void Fail(const std::string& what);

private:
    void GiveUp();
    DWORD thread_;
    std::atomic<bool> done_{false};
    std::thread runner_;
};

// A window's text.
std::string TextOf(HWND hwnd);

}  // namespace looktest
