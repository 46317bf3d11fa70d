// What the modules of the unpacking windows share among themselves only.
#pragma once

#include "platform/win32/win32_host.h"
#include "unpack/unpack.h"

// Set once by InitUnpackWindows.
struct UnpackWindowsModule {
  HINSTANCE instance;  // the templates' and strings' module
  BOOL directProcs;    // kept as given; Win32 has no procedure instances
};
extern UnpackWindowsModule unpackModule;

// Registers "TavUnpkg.PkgMeter" for the module; nonzero on success.
BOOL RegisterMeterClass(HINSTANCE instance);

// The package library's host for one call of the driver: the Win32 host, with
// the strings of the module, current for as long as the scope lives.
class DriverHost {
 public:
  DriverHost() : host_(unpackModule.instance), current_(&host_) {}

 private:
  Win32Host host_;
  PkgScopedHost current_;
};
