// The application object: the look's set-up for the first instance, the
// single-instance rule, the main window and the preloaded resources, and the
// end.
#include <new>

#include "look/look.h"
#include "shell/shell.h"
#include "unpack/unpack.h"

namespace {

struct PreloadEntry {
    LPCSTR type;
    WORD id;  // a string block n holds the strings 16 (n - 1) to 16 (n - 1) + 15
};
const PreloadEntry kPreloads[UnpackApp::kPreloadCount] = {
    {RT_STRING, 188},   // 3000-3005, the shell's texts
    {RT_DIALOG, 3100},  // About box
    {RT_DIALOG, 3101},  // package chooser
    {RT_DIALOG, 3102},  // directory chooser
    {RT_DIALOG, 3103},  // destination dialog
    {RT_STRING, 63},    // 1001-1007
    {RT_STRING, 64},    // 1008-1023
    {RT_STRING, 65},    // 1024-1039
    {RT_STRING, 66},    // 1040-1046
    {RT_DIALOG, 1047},  // status window
    {RT_DIALOG, 1048},  // overwrite prompt
    {RT_STRING, 1},     // 1-15, the look's profile section and keys
    {RT_STRING, 2},     // 16-21
    {RT_DIALOG, 256},   // look message box
};

}  // namespace

CString PackagePathOfCommandLine(const char* commandLine) {
    CString path(commandLine);
    const int n = path.GetLength();
    if (n >= 2 && path.GetAt(0) == '"' && path.GetAt(n - 1) == '"') return path.Mid(1, n - 2);
    return path;
}

BOOL UnpackApp::InitApplication() {
    InitDialogLook(hInstance(), FALSE);
    RegisterLookClasses();
    InitUnpackWindows(hInstance(), FALSE);
    return TRUE;
}

BOOL UnpackApp::InitInstance() {
    if (HasPreviousInstance()) {
        ActivatePreviousInstance();
        return FALSE;
    }
    auto* frame = new (std::nothrow) MainFrame(PackagePathOfCommandLine(commandLine()));
    if (!frame) return FALSE;
    if (!frame->hwnd()) {
        delete frame;
        return FALSE;
    }
    SetMainWindow(frame);
    ShowWindow(frame->hwnd(), showCommand());
    UpdateWindow(frame->hwnd());
    PreloadResources();
    return TRUE;
}

// Win32 keeps a program's resources mapped for as long as it runs: locking
// yields their address and unlocking does nothing, but both are kept so that
// the resources stay in hand from start to exit.
void UnpackApp::PreloadResources() {
    const HINSTANCE instance = hInstance();
    for (int i = 0; i < kPreloadCount; ++i) {
        HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(kPreloads[i].id), kPreloads[i].type);
        preloaded_[i] = found ? LoadResource(instance, found) : nullptr;
        if (preloaded_[i]) LockResource(preloaded_[i]);
    }
}

HGLOBAL UnpackApp::preloaded(int index) const { return preloaded_[index]; }

int UnpackApp::ExitInstance() {
    ReleaseLookProcs();
    for (HGLOBAL& resource : preloaded_) {
        if (resource) UnlockResource(resource);
        resource = nullptr;
    }
    return CWinApp::ExitInstance();
}

bool ActivatePreviousInstance() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[32];
        if (!GetClassNameA(w, name, sizeof name) || lstrcmpiA(name, CFrameWnd::kClassName) != 0 ||
            !CWinApp::IsWindowOfThisProgram(w))
            continue;
        // Win32 lets a program make only its own windows active: the foreground
        // call stands in for making the first instance's window the active one.
        if (IsIconic(w))
            ShowWindow(w, SW_RESTORE);
        else
            SetForegroundWindow(w);
        return true;
    }
    return false;
}
