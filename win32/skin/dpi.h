// The display scale a window is shown at. Windows 10 tells it per window;
// Windows 7 and 8 have one scale for the whole desktop.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

// Asks to be told each monitor's own scale. The manifest already does
// this; the call only matters where the manifest was not read, and its
// failure (Wine, Windows before 10) changes nothing.
void becomePerMonitorDpiAware();

// The DPI the window is shown at, or the desktop's when hwnd is null.
int dpiOf(HWND hwnd);

}  // namespace halvorn::win32
