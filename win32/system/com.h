// COM for the few things that need it: the folder picker, a dropped
// shortcut, the donation picture and screen readers. None of them comes
// before the first paint, and most runs meet none of them, so ole32.dll is
// loaded from the system folder at the first call and COM is started on
// the calling thread then. Each call fails as the original does when COM
// cannot be had.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace halvorn::win32::com {

// Starts COM on this thread, once (single-threaded apartment); false when
// it cannot be had.
bool start();

HRESULT createInstance(REFCLSID cls, REFIID iid, void** object);
void freeTaskMemory(void* memory);

// Ends COM on this thread if start() began it; every COM object must be
// released by then.
void stop();

}  // namespace halvorn::win32::com
