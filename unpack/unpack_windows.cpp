// The set-up that the unpacking windows share: the module their templates and
// strings are loaded from, and the meter's window class.
#include "unpack/internal.h"

UnpackWindowsModule unpackModule = {};

BOOL InitUnpackWindows(HINSTANCE instance, BOOL /*directProcs*/) {
    unpackModule.instance = instance;
    return RegisterMeterClass(instance);
}
