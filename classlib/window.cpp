// Windows and their message tables: the object behind a window handle, and
// the search of a message through the tables of the object's classes.
#include "classlib/classlib.h"

namespace {

// The window property that holds a window's object.
constexpr char kObjectProperty[] = "ClasslibObject";

bool Matches(const MessageEntry& entry, UINT message, WPARAM wParam) {
    if (entry.message != message) return false;
    if (message != WM_COMMAND) return true;
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    if (entry.id != id) return false;
    return entry.code == kAnyCommandCode ? code <= 1 : entry.code == code;
}

}  // namespace

const MessageMap* CWnd::ThisMessageMap() {
    static const MessageEntry none[] = {{0, 0, 0, nullptr, nullptr}};
    static const MessageMap map = {nullptr, none};
    return &map;
}

const MessageEntry* CWnd::FindEntry(UINT message, WPARAM wParam) const {
    for (const MessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MessageEntry* entry = map->entries; entry->message; ++entry)
            if (Matches(*entry, message, wParam)) return entry;
    return nullptr;
}

LRESULT CWnd::Call(const MessageEntry& entry, WPARAM wParam, LPARAM lParam) {
    if (entry.handler) return (this->*entry.handler)(wParam, lParam);
    (this->*entry.command)();
    return 0;
}

CWnd* CWnd::FromHandle(HWND hwnd) { return static_cast<CWnd*>(GetPropA(hwnd, kObjectProperty)); }

void CWnd::Attach(HWND hwnd) {
    hwnd_ = hwnd;
    SetPropA(hwnd, kObjectProperty, this);
}

void CWnd::Detach() {
    if (hwnd_) RemovePropA(hwnd_, kObjectProperty);
    hwnd_ = nullptr;
}
