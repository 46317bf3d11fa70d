// The two ways from the main window into unpacking: the Open command, which
// asks for a package first, and WM_STARTUNPACK, for a package path that came
// on the command line.
#include "shell/shell.h"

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

// The destination dialog (which reads the package summary and proposes the
// package's own directory) and, after its OK, the unpack driver with the
// package path and the chosen destination come here, with the unpacking
// subsystem.
void MainFrame::UnpackHeldPackage() {}
