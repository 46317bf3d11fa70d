// A person at the Wine desktop, for tests that drive real windows: finds a
// window by its class and caption, reads its texts, presses keys and buttons
// and types, all through the system's input as a user's would arrive. Every
// wait has a time-out and names what never came.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace person {

constexpr DWORD kTimeoutMs = 10000;

// Waits until `done` holds; false after the time-out. Between tries the
// calling thread's messages are handled, so that windows of its own live on.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kTimeoutMs);

// A visible top-level window of the class and caption, of the process when
// one is given (0: any process); null when none is there.
HWND FindTopWindow(const char* className, const char* caption, DWORD processId = 0);
// The same, waited for. `error` (when given) receives "no window <class>
// "<caption>"" on a time-out.
HWND WaitForWindow(const char* className, const char* caption, DWORD processId = 0,
                   std::string* error = nullptr);
// Waits until the window is gone or hidden.
bool WaitUntilGone(HWND hwnd);

std::string TextOf(HWND hwnd);
// The window with the keyboard focus in the thread of the given window.
HWND FocusOf(HWND hwnd);
std::string ClassOf(HWND hwnd);

// Brings the window to the front and waits until it is there.
bool Activate(HWND hwnd);
// Keys go to the window in front. Press: one key down and up, with Alt,
// Shift or Ctrl held when asked.
void Press(WORD virtualKey, WORD modifier = 0);
// A menu command by keyboard: Alt with the menu's letter, then, once the
// menu has dropped down, the item's letter. A person waits to see the menu
// before choosing from it; a key typed before it is up may go elsewhere.
// False when the menu never showed.
bool ChooseFromMenu(WORD menuLetter, WORD itemLetter);
void Type(const std::string& text);
// A left click, or a double click, at the middle of the window's client area
// (or of a rectangle of it).
void Click(HWND hwnd, const RECT* clientPart = nullptr, int clicks = 1);

// Clicks a dialog's button and waits for the dialog to end; what went wrong
// as text.
std::string PressButton(HWND dialog, int id);

// Runs a modal dialog on this thread while a person acts on it from a thread
// of their own, once a window of the class and caption of this process has
// the focus; what went wrong for the person comes back as text. When the
// person fails, the dialog is cancelled so that the test goes on.
std::string WithPerson(const char* className, const char* caption,
                       const std::function<void()>& runDialog,
                       const std::function<std::string(HWND dialog)>& act);

// The texts of a list box or a combo box's list.
std::string ListItems(HWND list, bool combo = false);

}  // namespace person
