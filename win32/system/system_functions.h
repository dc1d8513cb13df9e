// System functions the program looks up by name rather than imports: newer
// than Windows 7 (an import would stop the program starting there), or in
// a library the first paint does not need.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

// A library from the system folder by its full path, never one beside the
// program; null when it is missing.
HMODULE loadSystemLibrary(const wchar_t* name);

// The function `name` of `module` as a pointer to the function type F;
// null when the module or the function is missing.
template <class F>
F* functionIn(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace halvorn::win32
