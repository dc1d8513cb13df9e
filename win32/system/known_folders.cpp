/*
 * Asks the shell, by known-folder id, for the system's protected folders and the user's
 * LocalAppData, and strips trailing backslashes so that later comparisons match. virtualStoreRoots
 * gathers the Program Files variants, Windows and ProgramData. Under WOW64 it also adds the native
 * Program Files read from the registry's 64-bit view. Each folder is added in the order it was
 * found, and empty or case-insensitively repeated folders are dropped.
 */
#include "win32/system/known_folders.h"

#include "win32/system/com.h"
#include "win32/system/shell.h"
#include "win32/system/text.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

namespace halvorn::win32 {
namespace {

// KF_FLAG_DONT_VERIFY returns the path without checking that it exists. The string is given back
// whether or not the call succeeded. For example, "C:\Program Files\" becomes "C:\Program Files",
// and a failure gives "".
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(shell::getKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = narrow(path);
    com::freeTaskMemory(path);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string registryText(HKEY key, const wchar_t* name) {
    wchar_t value[MAX_PATH + 1] = {};
    // The size is one wchar_t short of the buffer. A value that fills it still ends on the array's
    // zeroed last element, so narrow always finds a terminator.
    DWORD size = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::string();
    return narrow(value);
}

// A 32-bit program on 64-bit Windows is told the x86 folder for both
// Program Files ids and refused the x64 one; the native folder's name is
// then in the registry's 64-bit view: ProgramW6432Dir, or the view's own
// ProgramFilesDir where that is missing (Wine has only the latter).
std::string nativeProgramFilesOfWow64() {
    BOOL wow64 = FALSE;
    // Not WOW64, or the query failed: "" comes back, and addOnce ignores it.
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return std::string();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::string();
    std::string folder = registryText(key, L"ProgramW6432Dir");
    if (folder.empty()) folder = registryText(key, L"ProgramFilesDir");
    RegCloseKey(key);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

void addOnce(std::vector<std::string>& folders, const std::string& folder) {
    if (folder.empty()) return;
    const std::wstring wide = widen(folder);
    // CompareStringOrdinal with TRUE ignores case, so "C:\Program Files" and "c:\program files"
    // count as one folder.
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
        return CompareStringOrdinal(widen(f).c_str(), -1, wide.c_str(), -1, TRUE) == CSTR_EQUAL;
    });
    if (!known) folders.push_back(folder);
}

}  // namespace

VirtualStoreRoots virtualStoreRoots() {
    VirtualStoreRoots roots;
    const KNOWNFOLDERID* const protectedIds[] = {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
                                                 &FOLDERID_ProgramFilesX64, &FOLDERID_Windows,
                                                 &FOLDERID_ProgramData};
    for (const KNOWNFOLDERID* id : protectedIds) addOnce(roots.protectedFolders, knownFolder(*id));
    // This is added after the shell's ids, so it adds something only when the native folder was
    // not already among them.
    addOnce(roots.protectedFolders, nativeProgramFilesOfWow64());
    roots.localAppData = knownFolder(FOLDERID_LocalAppData);
    return roots;
}

}  // namespace halvorn::win32
