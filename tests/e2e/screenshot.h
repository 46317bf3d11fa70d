// A picture of what a person sees at one step: the desktop, cropped to the
// window in front, written as a 24-bit BMP file.
#pragma once

#include <windows.h>

#include <string>

// Writes <directory>\<name>.bmp; false when the screen could not be read or
// the file not written.
bool SaveScreenOf(HWND window, const std::string& directory, const std::string& name);
