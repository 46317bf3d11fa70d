// The frame window: the class "AfxFrameWnd", its creation with a menu, its
// accelerators, and the end of the application when the main window goes.
#include "classlib/classlib.h"

bool CFrameWnd::RegisterFrameClass(HINSTANCE instance) {
    WNDCLASSA existing;
    if (GetClassInfoA(instance, kClassName, &existing)) return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(2));
    if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

bool CFrameWnd::LoadAccelTable(const char* name) {
    accelerators_ = LoadAcceleratorsA(AfxGetApp()->hInstance(), name);
    return accelerators_ != nullptr;
}

bool CFrameWnd::Create(const char* className, const char* title, DWORD style, const RECT& rect,
                       CWnd* parent, const char* menuName) {
    const HINSTANCE instance = AfxGetApp()->hInstance();
    if (!className) className = kClassName;
    if (lstrcmpiA(className, kClassName) == 0 && !RegisterFrameClass(instance)) return false;
    HMENU menu = menuName ? LoadMenuA(instance, menuName) : nullptr;
    // The object meets its window at WM_NCCREATE; the few messages before it
    // (WM_GETMINMAXINFO) get the default processing.
    creating_ = true;
    HWND hwnd = CreateWindowExA(0, className, title, style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top,
                                parent ? parent->hwnd() : nullptr, menu, instance, this);
    creating_ = false;
    if (!hwnd && menu) DestroyMenu(menu);
    return hwnd != nullptr;
}

bool CFrameWnd::TranslateAccelerators(MSG* msg) {
    return hwnd_ && accelerators_ && TranslateAcceleratorA(hwnd_, accelerators_, msg);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageEntry* entry = FindEntry(message, wParam)) return Call(*entry, wParam, lParam);
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK CFrameWnd::FrameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* frame = static_cast<CFrameWnd*>(FromHandle(hwnd));
    if (!frame && message == WM_NCCREATE) {
        frame = static_cast<CFrameWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        frame->Attach(hwnd);
    }
    if (!frame) return DefWindowProcA(hwnd, message, wParam, lParam);
    const LRESULT result = frame->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        frame->Detach();
        CWinApp* app = AfxGetApp();
        if (app && app->mainWindow() == frame) {
            app->SetMainWindow(nullptr);
            PostQuitMessage(0);
        }
        if (!frame->creating_) delete frame;
    }
    return result;
}
