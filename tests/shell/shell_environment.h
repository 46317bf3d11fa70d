// The one application object of a shell test program in this process: its
// class set-up and first-instance set-up (the look, its classes, the meter)
// run once, before the first test.
#pragma once

#include "shell/shell.h"

namespace shelltest {

extern UnpackApp app;

}  // namespace shelltest
