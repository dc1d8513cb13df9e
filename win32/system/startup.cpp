#include "win32/system/startup.h"

#include "platform/folder_paths.h"
#include "win32/system/files.h"
#include "win32/system/system_functions.h"
#include "win32/system/text.h"

namespace halvorn::win32 {
namespace {

// Per session: each signed-in user runs a Halvorn of their own.
constexpr wchar_t kInstanceMutex[] = L"Local\\Halvorn.SingleInstance";
// The class of every skinned top-level window; the main one has no owner.
constexpr wchar_t kWindowClass[] = L"HalvornWindow";
// A Halvorn that has just taken the mutex needs a moment for its window.
constexpr DWORD kWindowWaitMs = 10000;
constexpr DWORD kWindowPollMs = 50;
// A Halvorn asked to close ends at once; a hung one is not waited for long.
constexpr DWORD kCloseWaitMs = 10000;
constexpr UINT kAskTimeoutMs = 2000;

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
    // Every library this program loads itself goes by its full path from
    // the system folder (loadSystemLibrary), and every one it imports is a
    // known DLL or comes side by side; what stays open there is a library
    // that a system one loads by bare name (a shell extension of the folder
    // picker, say), which is looked for beside the program first.
    using SetDefaultDllDirectoriesCall = BOOL WINAPI(DWORD);
    auto* setDefault =
        functionIn<SetDefaultDllDirectoriesCall>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}

SingleInstance::SingleInstance() {
    mutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    const DWORD error = GetLastError();
    // An administrator's Halvorn makes a mark a normal one may not open.
    // Without a mark at all for any other reason the program still runs:
    // one too many beats none.
    if (!mutex_) {
        found_ = error == ERROR_ACCESS_DENIED ? OtherHalvorn::Unreachable : OtherHalvorn::None;
    } else {
        found_ = error == ERROR_ALREADY_EXISTS ? OtherHalvorn::Reachable : OtherHalvorn::None;
    }
}

SingleInstance::~SingleInstance() {
    if (mutex_) CloseHandle(mutex_);
}

HWND SingleInstance::otherWindow() {
    const ULONGLONG deadline = GetTickCount64() + kWindowWaitMs;
    HWND main = nullptr;
    for (;;) {
        EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&main));
        if (main || GetTickCount64() >= deadline) break;
        Sleep(kWindowPollMs);
    }
    return main;
}

bool SingleInstance::activateOther() {
    const HWND main = otherWindow();
    if (!main) return false;
    // Asynchronous: a busy Halvorn must not hold this one up.
    if (IsIconic(main)) ShowWindowAsync(main, SW_RESTORE);
    // The usage window or a message box, when one is open over it.
    const HWND front = GetLastActivePopup(main);
    SetForegroundWindow(front ? front : main);
    return true;
}

bool SingleInstance::takeOverFrom(HWND other) {
    DWORD pid = 0;
    GetWindowThreadProcessId(other, &pid);
    HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    if (!process) return false;
    // Posted, as its own close button does: a message box it shows goes
    // with the window.
    PostMessageW(other, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process, kCloseWaitMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    if (!ended) return false;
    // The mark it made would let a later normal start open it; this one's
    // keeps normal starts out, so they say that an administrator's runs.
    if (mutex_) CloseHandle(mutex_);
    mutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    found_ = OtherHalvorn::None;
    return true;
}

namespace {

Elevation elevationOfProcess(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return Elevation::Unknown;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const BOOL asked = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    if (!asked) return Elevation::Unknown;
    return elevation.TokenIsElevated ? Elevation::Administrator : Elevation::Normal;
}

BOOL CALLBACK findPathBox(HWND hwnd, LPARAM found) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    // The path box is the one read-only edit; the hidden holder is not.
    if (lstrcmpiW(cls, L"Edit") != 0 || (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY) == 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

}  // namespace

Elevation elevationOfThisProcess() { return elevationOfProcess(GetCurrentProcess()); }

Elevation elevationOfWindow(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
    if (!process) return Elevation::Unknown;
    const Elevation elevation = elevationOfProcess(process);
    CloseHandle(process);
    return elevation;
}

std::string gameFolderShownBy(HWND other) {
    HWND box = nullptr;
    EnumChildWindows(other, findPathBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return std::string();
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAskTimeoutMs, &length) || length == 0 ||
        length > 32767)
        return std::string();
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG,
                             kAskTimeoutMs, &got))
        return std::string();
    text.resize(got < length ? got : length);
    return narrow(text);
}

void acceptDropsFromNormalPrograms(HWND window) {
    // Windows 7 has it; looked up all the same, as every newer function is.
    using ChangeFilter = BOOL WINAPI(HWND, UINT, DWORD, void*);
    auto* change = functionIn<ChangeFilter>(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx");
    if (!change) return;
    constexpr DWORD kAllow = 1;            // MSGFLT_ALLOW
    constexpr UINT kCopyGlobalData = 0x0049;  // WM_COPYGLOBALDATA, which carries a drop's data
    for (const UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), kCopyGlobalData})
        change(window, message, kAllow, nullptr);
}

namespace {

std::string longFormOf(const std::string& path) { return narrow(longPathOf(widen(path))); }

}  // namespace

std::string runningFromTemporaryFolder() {
    wchar_t temp[MAX_PATH + 2] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 2, temp);
    if (length == 0 || length > MAX_PATH + 1) return std::string();
    return programInsideTemporary(programDirectory(), narrow(std::wstring(temp, length)), longFormOf);
}

}  // namespace halvorn::win32
