/*
 * Loads a DLL by its full system-folder path, so Windows never searches the program's own folder
 * for it.
 */
#include "win32/system/system_functions.h"

#include <string>

namespace halvorn::win32 {

HMODULE loadSystemLibrary(const wchar_t* name) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // Zero means the call failed; MAX_PATH or more means the path did not fit.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadLibraryW((std::wstring(system, length) + L"\\" + name).c_str());
}

}  // namespace halvorn::win32
