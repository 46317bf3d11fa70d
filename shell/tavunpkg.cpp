// Tavrin Unpackage: the one application object, which the class layer's
// entry runs.
#include "shell/shell.h"

UnpackApp theApp;
