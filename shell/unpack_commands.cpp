// The two ways from the main window into unpacking: the Open command, which
// asks for a package first, and WM_STARTUNPACK, for a package path that came
// on the command line.
#include "shell/shell.h"
#include "unpack/unpack.h"

void MainFrame::OnOpen() {
    OpenPackageDialog chooser(this);
    if (chooser.DoModal() != IDOK) return;
    packagePath_ = chooser.GetPathName();
    UnpackHeldPackage();
}

LRESULT MainFrame::OnStartUnpack(WPARAM, LPARAM) {
    UnpackHeldPackage();
    return 0;
}

// The destination dialog, which reads the package summary (and ends by
// itself when it cannot), then the unpack driver, which reports how the run
// ended; its result is not looked at. The main window is idle again either
// way.
void MainFrame::UnpackHeldPackage() {
    DestinationDialog dialog(packagePath_, this);
    if (dialog.DoModal() != IDOK) return;
    destination_ = dialog.destination();
    UnpackPackage(hwnd_, packagePath_, destination_);
}
