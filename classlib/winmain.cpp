// The program's entry: the class layer runs the one application object.
#include "classlib/classlib.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    CWinApp* app = AfxGetApp();
    return app ? app->Main(instance, commandLine, showCommand) : 1;
}
