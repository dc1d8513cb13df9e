// Procedures chained in front of a window's own, as the common controls'
// window subclassing does, without loading the common controls for it: the
// main window must not load them before its first paint, and needs none of
// their windows until much later, if ever.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

// Sees every message of the window before the procedures added before it;
// passes a message on with callNextProcedure.
using SubclassProc = LRESULT (*)(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR data);

// The procedure added last runs first. A chain lives as long as its window.
bool addSubclass(HWND hwnd, SubclassProc proc, UINT_PTR data);

// From inside a SubclassProc: the rest of the chain, down to the window's
// own procedure.
LRESULT callNextProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace halvorn::win32
