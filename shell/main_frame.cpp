// The main window: its creation with the menu, the accelerator and the
// title, the About box and the Exit command.
#include "shell/shell.h"

BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
ON_COMMAND(IDM_ABOUT, OnAbout)
ON_COMMAND(IDM_OPEN, OnOpen)
ON_COMMAND(IDM_EXIT, OnExit)
ON_MESSAGE(WM_STARTUNPACK, OnStartUnpack)
END_MESSAGE_MAP()

MainFrame::MainFrame(const char* packagePath) {
    LoadAccelTable("MainAccelTable");
    CString title;
    title.LoadString(IDS_TITLE);
    // The system's default place, 200 by 150 pixels.
    const RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 200, CW_USEDEFAULT + 150};
    if (!Create(kClassName, title, WS_OVERLAPPEDWINDOW, rect, nullptr, "MainMenu")) return;
    if (packagePath && *packagePath) {
        packagePath_ = packagePath;
        // Handled once the message loop runs: after the window is shown and the
        // resources are locked.
        PostMessageA(hwnd_, WM_STARTUNPACK, 0, 0);
    }
}

void MainFrame::OnAbout() {
    CModalDialog about(IDD_ABOUT, this);
    about.DoModal();
}

void MainFrame::OnExit() { DestroyWindow(hwnd_); }
