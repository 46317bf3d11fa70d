/*
 * Builds dialogs in memory, photographs them, and operates them from a second thread.
 * DialogTemplate gathers the 16-bit words that TestDialog hands to the system, and ProbeProc notes
 * clicks and answers colour questions through the dialog's probe. UseLook has to succeed before a
 * dialog of the look's classes is made. Painting happens only while messages are served, so Pump
 * must run before Pixels copies a window. A Person runs its script on its own thread against the
 * windows of the thread that made it, which must keep serving messages meanwhile, as Join does.
 */
#include "test_dialog_support.h"

#include "tests/look/test_drawing_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace looktest {

bool UseLook(bool on) {
    // Runs once per process, and its result is kept, so after a failed registration each later
    // call returns false too.
    static const bool registered = [] {
        InitDialogLook(GetModuleHandleA(nullptr), TRUE);
        return RegisterLookClasses() != FALSE;
    }();
    return registered && SetLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI, on ? 1 : 0);
}

DialogTemplate::DialogTemplate(DWORD style, DWORD exStyle, short cx, short cy,
                               const wchar_t* caption, const wchar_t* className) {
    // The font's size and name are written below, and the system expects them only with this bit;
    // without it they would be read as the first item.
    style |= DS_SETFONT;
    words_ = {LOWORD(style), HIWORD(style), LOWORD(exStyle), HIWORD(exStyle)};
    // An index stays valid when the vector grows; Control raises the count through it.
    countAt_ = words_.size();
    words_.push_back(0);  // item count
    words_.insert(words_.end(), {0, 0, static_cast<WORD>(cx), static_cast<WORD>(cy)});
    words_.push_back(0);  // no menu
    Put(className);
    Put(caption);
    words_.push_back(8);  // point size
    Put(L"MS Sans Serif");
}

DialogTemplate& DialogTemplate::Control(const wchar_t* className, const wchar_t* text, WORD id,
                                        DWORD style, short x, short y, short cx, short cy) {
    Align();
    style |= WS_CHILD;
    words_.insert(words_.end(),
                  {LOWORD(style), HIWORD(style), 0, 0, static_cast<WORD>(x), static_cast<WORD>(y),
                   static_cast<WORD>(cx), static_cast<WORD>(cy), id});
    Put(className);
    Put(text);
    words_.push_back(0);  // no creation data
    // The system creates as many items as the header counts, so each one added must be counted.
    ++words_[countAt_];
    return *this;
}

// Writes the text and its ending 0: "OK" takes three words. An empty text is a single 0, which the
// template format reads as no text, or as the system's dialog class in the class field.
void DialogTemplate::Put(const wchar_t* text) {
    for (; *text; ++text) words_.push_back(static_cast<WORD>(*text));
    words_.push_back(0);
}

// Items begin on 32-bit boundaries; the vector's storage is 4-byte aligned.
void DialogTemplate::Align() {
    if (words_.size() % 2) words_.push_back(0);
}

namespace {

INT_PTR CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Keeps the probe's address with the window, where the later messages find it.
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    auto* probe = reinterpret_cast<DialogProbe*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when no probe is stored yet.
    if (!probe) return FALSE;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        probe->clicked.push_back(LOWORD(wParam));
        return TRUE;
    }
    // The seven control colour messages have consecutive numbers. For them the dialog procedure
    // returns the brush itself, and null means not handled.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return reinterpret_cast<INT_PTR>(probe->ctlColorAnswer);
    return FALSE;
}

}  // namespace

TestDialog::TestDialog(const DialogTemplate& tpl, HWND owner) {
    // The window keeps the probe's address, so this object must stay in place while the window
    // exists; the destructor destroys the window before the probe goes.
    hwnd_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), tpl.Data(), owner, ProbeProc,
                                       reinterpret_cast<LPARAM>(&probe));
    Pump();
}

TestDialog::~TestDialog() {
    if (hwnd_) DestroyWindow(hwnd_);
    Pump();
}

void Pump() {
    MSG msg;
    // Three rounds with a short sleep also catch messages that arrive only after the queue was
    // first emptied.
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

void Place(HWND hwnd, int x, int y, int cx, int cy) {
    SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

void SetClientSize(HWND dialog, int cx, int cy) {
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // The frame is measured, not computed. A window 210 wide with a client of 204 needs 210 + 200
    // - 204 = 206 for a client of 200.
    int width = window.right - window.left + cx - client.right;
    int height = window.bottom - window.top + cy - client.bottom;
    SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
}

Pixels::Pixels(HWND hwnd, Area area) {
    RECT rect;
    if (area == Window) {
        GetWindowRect(hwnd, &rect);
        // Moves the screen rectangle to 0, 0, where the window's device context starts.
        OffsetRect(&rect, -rect.left, -rect.top);
    } else {
        GetClientRect(hwnd, &rect);
    }
    width_ = rect.right;
    height_ = rect.bottom;
    // An empty window leaves no pixels, and At then gives CLR_INVALID everywhere.
    if (width_ <= 0 || height_ <= 0) return;
    Canvas shot(width_, height_, RGB(0, 0, 0));
    HDC source = area == Window ? GetWindowDC(hwnd) : GetDC(hwnd);
    BitBlt(shot.dc(), 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, source);
    const DWORD* p = shot.Bits();
    bits_.assign(p, p + static_cast<size_t>(width_) * height_);
}

COLORREF Pixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    DWORD v = bits_[static_cast<size_t>(y) * width_ + x];
    // A stored pixel has red in its high byte and a COLORREF in its low one, so the bytes change
    // places: 0x00FF0000 becomes RGB(255, 0, 0).
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

RECT Pixels::BoundsOf(COLORREF color) const {
    std::vector<POINT> points;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (At(x, y) == color) points.push_back({x, y});
    // The qualified name is needed because the member hides the free function.
    return looktest::BoundsOf(points);
}

int Pixels::Count(COLORREF color) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) n += At(x, y) == color;
    return n;
}

bool WriteBmp(const Pixels& pixels, const std::string& path, const RECT* part) {
    RECT all = {0, 0, pixels.Width(), pixels.Height()}, r;
    // Clips the wanted part to the picture and fails if nothing is left of it.
    if (!IntersectRect(&r, part ? part : &all, &all)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 is 16.
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;  // bottom-up rows
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride) * h;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::vector<BYTE> row(stride);
    // The height in the header is positive, which means that the last row is stored first.
    for (int y = r.bottom - 1; y >= r.top; --y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = pixels.At(r.left + x, y);
            // The file stores a pixel as blue, green, red.
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
        std::fwrite(row.data(), 1, stride, out);
    }
    // Closing writes out what is still buffered, so a late write error is reported as well.
    return std::fclose(out) == 0;
}

// Walks the first picture's area. Where the second is smaller, At gives CLR_INVALID and the point
// counts as different; where it is larger, the rest is not looked at.
std::vector<POINT> Differences(const Pixels& a, const Pixels& b) {
    std::vector<POINT> points;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) points.push_back({x, y});
    return points;
}

RECT BoundsOf(const std::vector<POINT>& points) {
    if (points.empty()) return {0, 0, 0, 0};
    // Right and bottom are exclusive: the single point 3, 4 gives {3, 4, 4, 5}.
    RECT box = {points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (POINT pt : points) {
        box.left = std::min(box.left, pt.x);
        box.top = std::min(box.top, pt.y);
        box.right = std::max(box.right, pt.x + 1);
        box.bottom = std::max(box.bottom, pt.y + 1);
    }
    return box;
}

namespace {

constexpr DWORD kWaitMs = 10000;

struct Search {
    const char* className;
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    if (IsWindowVisible(hwnd) && lstrcmpiA(name, search->className) == 0 &&
        TextOf(hwnd) == search->caption) {
        search->found = hwnd;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// Posts several closing commands to each visible window, since dialogs differ in the button that
// ends them. Posting does not wait for the other thread.
BOOL CALLBACK EndDialogs(HWND hwnd, LPARAM) {
    if (IsWindowVisible(hwnd))
        for (WPARAM id : {WPARAM(IDCANCEL), WPARAM(IDOK), WPARAM(1053)})
            PostMessageA(hwnd, WM_COMMAND, id, 0);
    return TRUE;
}

}  // namespace

Person::Person(std::function<void(Person&)> script)
    : thread_(GetCurrentThreadId()), runner_([this, script] {
          script(*this);
          // Join waits for this flag, so it is set after the script's last step.
          done_ = true;
      }) {}

// Destroying a thread object that is still joinable would end the program.
Person::~Person() { Join(); }

void Person::Join() {
    if (!runner_.joinable()) return;
    // The script's sent messages need the calling thread's queue served.
    while (!done_) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Setting done_ sends no message, so the wait ends after 10 ms at the latest and looks at
        // the flag again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    runner_.join();
}

HWND Person::WaitFor(const char* className, const char* caption) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 0x20.
    const DWORD start = GetTickCount();
    do {
        Search search = {className, caption, nullptr};
        EnumThreadWindows(thread_, MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(5);
    } while (GetTickCount() - start < kWaitMs);
    Fail(std::string("the window ") + className + " \"" + caption + "\" never came");
    // Closes the open dialogs, so that a modal loop on the watched thread can end instead of
    // hanging the test.
    GiveUp();
    return nullptr;
}

bool Person::WaitGone(HWND window, const char* name) {
    const DWORD start = GetTickCount();
    do {
        if (!IsWindow(window)) return true;
        Sleep(5);
    } while (GetTickCount() - start < kWaitMs);
    Fail(std::string("the window ") + name + " never went");
    GiveUp();
    return false;
}

HWND Person::Focus() const {
    // GetFocus sees only the calling thread's focus, so the watched thread is asked by its id.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread_, &info) ? info.hwndFocus : nullptr;
}

void Person::Key(UINT vk) {
    // Read once, so press and release go to the same window even if the press moves the focus.
    HWND focus = Focus();
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16;
    PostMessageA(focus, WM_KEYDOWN, vk, scan | 1);
    // The low word is the repeat count 1, and the two top bits mark a key that was down and is
    // being released.
    PostMessageA(focus, WM_KEYUP, vk, scan | 1 | 0xC0000000);
}

// The cast keeps a character above 127 from being sign-extended.
void Person::Char(char c) { PostMessageA(Focus(), WM_CHAR, static_cast<BYTE>(c), 1); }

// Posted, so the script goes on even if the click opens a modal dialog.
void Person::Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// Filled on the script's thread without a lock, so the list is settled only once Join has
// returned.
void Person::Fail(const std::string& what) { failures.push_back(what); }

void Person::GiveUp() { EnumThreadWindows(thread_, EndDialogs, 0); }

std::string TextOf(HWND hwnd) {
    // Longer texts are cut to 1023 characters, and a window without text gives an empty string.
    char text[1024] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace looktest
