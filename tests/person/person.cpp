// The test person's look-ups and input.
#include "tests/person/person.h"

#include <thread>
#include <vector>

namespace person {

namespace {

// Empties the calling thread's message queue without blocking; WaitUntil calls it between tries.
void HandleWaitingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Builds one key event, down or up; Press strings these together.
INPUT Key(WORD virtualKey, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms. As done() is asked first, a condition that already holds succeeds even
        // with a time-out of 0.
        if (GetTickCount() - start > timeoutMs) return false;
        HandleWaitingMessages();
        // Wakes as soon as a message comes in, and otherwise after 20 ms, since a change in
        // another process may send this thread nothing.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

HWND FindTopWindow(const char* className, const char* caption, DWORD processId) {
    // Each step goes on from the window before, so a hidden window or one of another process with
    // the same class and caption does not end the search. A null caption matches any.
    for (HWND w = FindWindowExA(nullptr, nullptr, className, caption); w;
         w = FindWindowExA(nullptr, w, className, caption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (IsWindowVisible(w) && (!processId || owner == processId)) return w;
    }
    return nullptr;
}

HWND WaitForWindow(const char* className, const char* caption, DWORD processId,
                   std::string* error) {
    HWND found = nullptr;
    // Each try stores its result in `found`, so after a time-out it is null and WaitUntil's own
    // answer is not needed.
    WaitUntil([&] { return (found = FindTopWindow(className, caption, processId)) != nullptr; });
    if (!found && error)
        *error = std::string("no window ") + className + " \"" + (caption ? caption : "") + "\"";
    return found;
}

bool WaitUntilGone(HWND hwnd) {
    return WaitUntil([&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); });
}

std::string TextOf(HWND hwnd) {
    // Starts empty, so a window that gives no text yields ""; longer texts are cut to 511
    // characters.
    char text[512] = "";
    // WM_GETTEXT reaches windows of other processes too.
    SendMessageA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

HWND FocusOf(HWND hwnd) {
    GUITHREADINFO gui = {};
    // GetGUIThreadInfo fails unless the size is set beforehand.
    gui.cbSize = sizeof gui;
    return GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &gui) ? gui.hwndFocus
                                                                           : nullptr;
}

std::string ClassOf(HWND hwnd) {
    char name[128] = "";
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

bool Activate(HWND hwnd) {
    SetForegroundWindow(hwnd);
    // Whether the window really came to the front decides, as Press and Type send their keys to
    // whichever window is there.
    return WaitUntil([&] { return GetForegroundWindow() == hwnd; });
}

void Press(WORD virtualKey, WORD modifier) {
    std::vector<INPUT> inputs;
    // The modifier encloses the key: Alt with F goes out as Alt down, F down, F up, Alt up. One
    // SendInput call keeps other input from slipping in between.
    if (modifier) inputs.push_back(Key(modifier, false));
    inputs.push_back(Key(virtualKey, false));
    inputs.push_back(Key(virtualKey, true));
    if (modifier) inputs.push_back(Key(modifier, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool ChooseFromMenu(WORD menuLetter, WORD itemLetter) {
    Press(menuLetter, VK_MENU);
    // "#32768" is the class of the system's drop-down menus.
    if (!WaitUntil([] { return FindTopWindow("#32768", nullptr) != nullptr; })) return false;
    Press(itemLetter);
    return true;
}

void Type(const std::string& text) {
    std::vector<INPUT> inputs;
    for (unsigned char c : text) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        // Each byte goes out as one UTF-16 unit, with no virtual key, so the keyboard layout plays
        // no part. The unsigned char keeps 0xE9 from widening to 0xFFE9.
        input.ki.wScan = c;
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        inputs.push_back(input);
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Click(HWND hwnd, const RECT* clientPart, int clicks) {
    RECT r;
    if (clientPart)
        r = *clientPart;
    else
        GetClientRect(hwnd, &r);
    // Client coordinates, x in the low word and y in the high one: a part from (10, 20) to (50,
    // 40) is clicked at (30, 30).
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The messages a click gives the window under the pointer, straight to
    // the window: under Wine a pointer moved through the system's input can
    // be overtaken by the display's report of where it was, and a click would
    // land there.
    for (int i = 0; i < clicks; ++i) {
        // Two clicks arrive as down, up, double-click, up. They are posted, so Click returns
        // before the window has handled them.
        PostMessageA(hwnd, i ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
    }
}

std::string PressButton(HWND dialog, int id) {
    Click(GetDlgItem(dialog, id));
    if (WaitUntilGone(dialog)) return "";
    return "the dialog " + TextOf(dialog) + " stayed after button " + std::to_string(id);
}

std::string WithPerson(const char* className, const char* caption,
                       const std::function<void()>& runDialog,
                       const std::function<std::string(HWND dialog)>& act) {
    std::string error;
    // The person must be under way before runDialog, which holds this thread until the dialog
    // closes. `error` is shared without a lock: this thread reads it only after the join.
    std::thread person([&] {
        HWND dialog = WaitForWindow(className, caption, GetCurrentProcessId(), &error);
        if (!dialog) return;
        WaitUntil([&] { return FocusOf(dialog) != nullptr; });
        error = act(dialog);
        // Without this the dialog would stay open, runDialog would not return and the join would
        // never be reached.
        if (!error.empty() && IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    runDialog();
    person.join();
    return error;
}

std::string ListItems(HWND list, bool combo) {
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, get = combo ? CB_GETLBTEXT : LB_GETTEXT;
    std::string items;
    // Wide texts: across processes Wine hands a list's texts over as they are
    // kept, in UTF-16.
    const LRESULT n = SendMessageW(list, count, 0, 0);
    // A failed count is -1, which skips the loop and gives "". Items a and b come back as "a|b".
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t wide[512] = L"";
        SendMessageW(list, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
        char text[512] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        items += (i ? "|" : "") + std::string(text);
    }
    return items;
}

}  // namespace person
