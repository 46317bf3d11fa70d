// What the modules of the unpacking windows share among themselves only.
#pragma once

#include "unpack/unpack.h"

// Set once by InitUnpackWindows.
struct UnpackWindowsModule {
  HINSTANCE instance;  // the templates' and strings' module
  BOOL directProcs;    // kept as given; Win32 has no procedure instances
};
extern UnpackWindowsModule unpackModule;

// Registers "TavUnpkg.PkgMeter" for the module; nonzero on success.
BOOL RegisterMeterClass(HINSTANCE instance);
