#include "platform/win32/system/startup.h"

#include "gamedir/folder_paths.h"
#include "platform/win32/system/files.h"
#include "platform/win32/system/system_functions.h"
#include "platform/win32/system/text.h"

namespace halvorn::win32 {
namespace {

// Per session: each signed-in user runs a Halvorn of their own.
constexpr wchar_t kInstanceMutex[] = L"Local\\Halvorn.SingleInstance";
// The class of every skinned top-level window; the main one has no owner.
constexpr wchar_t kWindowClass[] = L"HalvornWindow";
// A Halvorn that has just taken the mutex needs a moment for its window.
constexpr DWORD kWindowWaitMs = 10000;
constexpr DWORD kWindowPollMs = 50;

BOOL CALLBACK findMainWindow(HWND hwnd, LPARAM found) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (lstrcmpW(cls, kWindowClass) != 0 || GetWindow(hwnd, GW_OWNER) != nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

std::wstring longPathOf(const std::wstring& path) {
    const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD got = GetLongPathNameW(path.c_str(), &full[0], needed);
    if (got == 0 || got >= needed) return path;
    full.resize(got);
    return full;
}

}  // namespace

void hardenProcess() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Windows 7 has SetDefaultDllDirectories only with an update; without
    // it, taking the current folder off the search path is what is left.
    using SetDefaultDllDirectoriesCall = BOOL WINAPI(DWORD);
    auto* setDefault =
        functionIn<SetDefaultDllDirectoriesCall>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

SingleInstance::SingleInstance() {
    mutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    // Without a mutex at all the program still runs: one too many beats none.
    first_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
    if (mutex_) CloseHandle(mutex_);
}

bool SingleInstance::activateOther() {
    const ULONGLONG deadline = GetTickCount64() + kWindowWaitMs;
    HWND main = nullptr;
    for (;;) {
        EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&main));
        if (main || GetTickCount64() >= deadline) break;
        Sleep(kWindowPollMs);
    }
    if (!main) return false;
    // Asynchronous: a busy Halvorn must not hold this one up.
    if (IsIconic(main)) ShowWindowAsync(main, SW_RESTORE);
    // The usage window or a message box, when one is open over it.
    const HWND front = GetLastActivePopup(main);
    SetForegroundWindow(front ? front : main);
    return true;
}

std::string runningFromTemporaryFolder() {
    wchar_t temp[MAX_PATH + 2] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 2, temp);
    if (length == 0 || length > MAX_PATH + 1) return std::string();
    const std::string program = programDirectory();
    if (program.empty()) return std::string();
    // Either may come in 8.3 form (C:\Users\ADMINI~1\...).
    const std::string folder = narrow(longPathOf(std::wstring(temp, length)));
    const std::string programLong = narrow(longPathOf(widen(program)));
    return isWithinFolder(programLong, folder) ? programLong : std::string();
}

}  // namespace halvorn::win32
