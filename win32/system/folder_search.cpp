#include "win32/system/folder_search.h"

#include <knownfolders.h>
#include <objbase.h>
#include <process.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include "platform/folder_paths.h"
#include "win32/system/files.h"
#include "win32/system/system_functions.h"
#include "win32/system/text.h"

namespace halvorn::win32 {
namespace {

HMODULE kernel32() { return GetModuleHandleW(L"kernel32.dll"); }

// The temporary folder in its long form: the system may give it as 8.3
// names, which no listing shows.
std::string temporaryFolder() {
    wchar_t given[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, given);
    if (length == 0 || length > MAX_PATH) return std::string();
    wchar_t longer[1024];
    const DWORD got = GetLongPathNameW(given, longer, 1024);
    std::string folder = narrow(got > 0 && got < 1024 ? longer : given);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

// Looked up, not imported: the import table stays as it is, and each
// thread asks for itself (no function statics off the windows' thread).
using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using SetThreadErrorModeFn = BOOL(WINAPI*)(DWORD, LPDWORD);
using SetErrorModeFn = UINT(WINAPI*)(UINT);

std::string fileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    return narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

unsigned __stdcall searchThread(void* argument);

struct ThreadStart {
    SearchTask* task;
    HWND notify;
    UINT finished;
};

}  // namespace

SystemForSearch::SystemForSearch() : started_(GetTickCount()) {}

SystemForSearch::~SystemForSearch() {
    if (com_ == Com::Started) {
        if (auto* uninitialize = functionIn<decltype(::CoUninitialize)>(ole32_, "CoUninitialize")) uninitialize();
    }
    if (shell32_) FreeLibrary(shell32_);
    if (ole32_) FreeLibrary(ole32_);
}

std::string SystemForSearch::knownFolder(const GUID& id) {
    if (!shell32_) shell32_ = loadSystemLibrary(L"shell32.dll");
    if (!ole32_) ole32_ = loadSystemLibrary(L"ole32.dll");
    auto* get = functionIn<decltype(::SHGetKnownFolderPath)>(shell32_, "SHGetKnownFolderPath");
    auto* free = functionIn<decltype(::CoTaskMemFree)>(ole32_, "CoTaskMemFree");
    PWSTR path = nullptr;
    std::string folder;
    if (get && free && SUCCEEDED(get(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = narrow(path);
    if (free && path) free(path);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

SearchPlaces SystemForSearch::places() {
    SearchPlaces places;
    for (const GUID* id : {&FOLDERID_Desktop, &FOLDERID_PublicDesktop, &FOLDERID_StartMenu, &FOLDERID_CommonStartMenu})
        places.shortcutFolders.push_back(knownFolder(*id));
    for (const GUID* id : {&FOLDERID_Desktop, &FOLDERID_Downloads, &FOLDERID_Documents})
        places.personalFolders.push_back(knownFolder(*id));
    places.temporaryFolder = temporaryFolder();
    // The known folders are all the search wants of shell32 itself: it is
    // not held through the rest of the search. Shortcuts are read through
    // COM, which loads what it needs and lets it go at CoUninitialize.
    if (shell32_) FreeLibrary(shell32_);
    shell32_ = nullptr;
    return places;
}

bool SystemForSearch::startCom() {
    if (com_ == Com::NotTried) {
        com_ = Com::Unusable;
        if (!ole32_) ole32_ = loadSystemLibrary(L"ole32.dll");
        auto* initialize = functionIn<decltype(::CoInitializeEx)>(ole32_, "CoInitializeEx");
        if (initialize && SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
            com_ = Com::Started;
    }
    return com_ == Com::Started;
}

std::vector<std::string> SystemForSearch::runningPrograms(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    const auto query = reinterpret_cast<QueryImageName>(
        reinterpret_cast<void*>(GetProcAddress(kernel32(), "QueryFullProcessImageNameW")));
    using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
    using Walk = BOOL(WINAPI*)(HANDLE, LPPROCESSENTRY32W);
    const auto snapshot = reinterpret_cast<Snapshot>(
        reinterpret_cast<void*>(GetProcAddress(kernel32(), "CreateToolhelp32Snapshot")));
    const auto first = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel32(), "Process32FirstW")));
    const auto next = reinterpret_cast<Walk>(reinterpret_cast<void*>(GetProcAddress(kernel32(), "Process32NextW")));
    if (!query || !snapshot || !first || !next) return paths;
    HANDLE processes = snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE) return paths;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = first(processes, &entry); more; more = next(processes, &entry)) {
        const std::string name = fileName(entry.szExeFile);
        bool wanted = false;
        for (const std::string& n : names) wanted = wanted || sameIgnoringAsciiCase(name, n);
        if (!wanted) continue;
        // The least right there is to ask for; a process kept from us (an
        // administrator's game, an anti-cheat's) is skipped.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        // A game's path is far shorter; a longer one is skipped.
        wchar_t path[1024];
        DWORD size = 1024;
        if (query(process, 0, path, &size) && size > 0) paths.push_back(narrow(std::wstring(path, size)));
        CloseHandle(process);
    }
    CloseHandle(processes);
    return paths;
}

std::vector<Shortcut> SystemForSearch::shortcutsIn(const std::string& folder, int depth) {
    std::vector<Shortcut> shortcuts;
    collectShortcuts(folder, depth, shortcuts);
    return shortcuts;
}

void SystemForSearch::collectShortcuts(const std::string& folder, int depth, std::vector<Shortcut>& shortcuts) {
    const std::vector<std::string> files = listFilesMatching(folder, "*.lnk");
    if (!files.empty() && startCom()) {
        auto* create = functionIn<decltype(::CoCreateInstance)>(ole32_, "CoCreateInstance");
        for (const std::string& file : files) {
            Released<IShellLinkW> link;
            Released<IPersistFile> persisted;
            if (!create || FAILED(create(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link.p))))
                break;
            if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted.p)))) continue;
            const std::wstring path = widen(folder + "\\" + file);
            // Loaded as stored; never Resolve, which may search disks and
            // the network for a target that moved.
            if (FAILED(persisted.p->Load(path.c_str(), STGM_READ))) continue;
            wchar_t target[MAX_PATH + 1] = {};
            wchar_t working[MAX_PATH + 1] = {};
            Shortcut shortcut;
            if (link.p->GetPath(target, MAX_PATH, nullptr, 0) == S_OK) shortcut.target = narrow(target);
            if (SUCCEEDED(link.p->GetWorkingDirectory(working, MAX_PATH))) shortcut.workingFolder = narrow(working);
            while (!shortcut.workingFolder.empty() && shortcut.workingFolder.back() == '\\' &&
                   shortcut.workingFolder.size() > 3)
                shortcut.workingFolder.pop_back();
            if (!shortcut.target.empty() || !shortcut.workingFolder.empty()) shortcuts.push_back(shortcut);
        }
    }
    if (depth > 0)
        for (const std::string& name : listSubfolders(folder)) collectShortcuts(folder + "\\" + name, depth - 1, shortcuts);
}

std::vector<Drive> SystemForSearch::drives() {
    std::vector<Drive> drives;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((letters & (1u << i)) == 0) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
        Drive drive;
        drive.root = narrow(root);
        switch (GetDriveTypeW(root)) {
        case DRIVE_FIXED: drive.kind = Drive::Kind::Fixed; break;
        case DRIVE_REMOVABLE: drive.kind = Drive::Kind::Removable; break;
        case DRIVE_REMOTE: drive.kind = Drive::Kind::Network; break;
        case DRIVE_CDROM: drive.kind = Drive::Kind::Optical; break;
        default: drive.kind = Drive::Kind::Other; break;
        }
        drives.push_back(drive);
    }
    return drives;
}

std::vector<std::string> SystemForSearch::listFolders(const std::string& folder) { return listSubfolders(folder); }

bool SystemForSearch::pathExists(const std::string& path) { return pathExistsAnsi(path); }

bool SystemForSearch::storable(const std::string& text) { return utf8ToAnsi(text).has_value(); }

unsigned long SystemForSearch::elapsedMs() { return GetTickCount() - started_; }

namespace {

unsigned __stdcall searchThread(void* argument) {
    const ThreadStart start = *static_cast<ThreadStart*>(argument);
    delete static_cast<ThreadStart*>(argument);
    // An empty card reader or a drive without its disc must not ask the
    // player to insert one. This thread's own mode where the system has one
    // (Windows 7 on); otherwise the process's, which the program never
    // wants the boxes for anyway.
    const auto threadMode = reinterpret_cast<SetThreadErrorModeFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel32(), "SetThreadErrorMode")));
    if (threadMode) {
        threadMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
    } else if (const auto processMode = reinterpret_cast<SetErrorModeFn>(
                   reinterpret_cast<void*>(GetProcAddress(kernel32(), "SetErrorMode")))) {
        processMode(processMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    }
    {
        SystemForSearch system;
        start.task->search(system);
    }
    // When the windows are gone the program is ending: nothing waits for
    // the task any more.
    if (!PostMessageW(start.notify, start.finished, 0, reinterpret_cast<LPARAM>(start.task))) delete start.task;
    return 0;
}

}  // namespace

bool startSearchThread(SearchTask* task, HWND notify, UINT finished) {
    auto* start = new ThreadStart{task, notify, finished};
    const uintptr_t thread = _beginthreadex(nullptr, 0, searchThread, start, 0, nullptr);
    if (!thread) {
        delete start;
        return false;
    }
    // Never joined: the program's end does not wait for a search.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

}  // namespace halvorn::win32
