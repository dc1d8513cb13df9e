#include "win32/win32_platform.h"

#include <commctrl.h>
#include <shobjidl.h>

#include "platform/folder_paths.h"
#include "model/texts.h"
#include "model/windows.h"
#include "win32/system/com.h"
#include "win32/system/common_controls.h"
#include "win32/system/files.h"
#include "win32/system/folder_search.h"
#include "win32/system/security.h"
#include "win32/system/startup.h"
#include "win32/system/system_functions.h"
#include "win32/system/known_folders.h"
#include "win32/message_loop.h"
#include "win32/system/shell.h"
#include "win32/skin/skin_window.h"
#include "win32/system/text.h"
#include "win32/system/version_resource.h"

namespace halvorn::win32 {
namespace {

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** put() { return &p; }
    T* operator->() const { return p; }
};

// A folder that is gone, or a path that is no folder, leaves the picker
// where it would open anyway.
void openAt(IFileDialog& dialog, const std::string& folder) {
    if (folder.empty()) return;
    ComPtr<IShellItem> item;
    if (SUCCEEDED(shell::createItemFromParsingName(widen(folder).c_str(), nullptr, IID_IShellItem,
                                                   reinterpret_cast<void**>(item.put()))))
        dialog.SetFolder(item.p);
}

}  // namespace

HWND Win32Platform::owner() const {
    // A message box raised while the usage window is open belongs above it.
    HWND active = GetActiveWindow();
    return active ? active : main_;
}

std::optional<std::string> Win32Platform::pickFolder(const std::string& title, const std::string& startFolder) {
    controls::StyledScope styled;
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(com::createInstance(CLSID_FileOpenDialog, IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    dialog->SetTitle(widen(title).c_str());
    openAt(*dialog.p, startFolder);
    if (FAILED(dialog->Show(main_))) return std::nullopt;  // cancelled or failed: nothing chosen

    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) return std::nullopt;
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
    const std::wstring chosen = path;
    com::freeTaskMemory(path);

    // Some pickers hand back a typed path that does not exist.
    if (!isFolder(chosen)) {
        showWarning(text::messageTitle, "所选文件夹不存在：\r\n" + narrow(chosen));
        return std::nullopt;
    }
    return narrow(chosen);
}

void Win32Platform::showMessage(const std::string& title, const std::string& text) {
    // What a finished job changed shows behind the box, not after it.
    applyAllWindows();
    controls::StyledScope styled;
    MessageBoxW(owner(), widen(text).c_str(), widen(title).c_str(), MB_OK);
}

void Win32Platform::showWarning(const std::string& title, const std::string& text) {
    applyAllWindows();
    controls::StyledScope styled;
    MessageBoxW(owner(), widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONWARNING);
}

std::string Win32Platform::programDirectory() { return win32::programDirectory(); }

std::optional<Bytes> Win32Platform::readFile(const std::string& path, std::size_t limit) {
    return readWholeFile(path, limit);
}

FileRead Win32Platform::readFileWithReason(const std::string& path, std::size_t limit) {
    return readWholeFileWithReason(path, limit);
}

// Each file its own patience with brief locks: the call may wait, and is
// made from a job, away from the windows.
FileResult Win32Platform::deleteFile(const std::string& path, const std::string& within) {
    return deleteFileForcibly(path, within);
}

FileResult Win32Platform::replaceFile(const std::string& path, const Bytes& content, const std::string& within) {
    return replaceFileAtomically(path, content, within);
}

FileResult Win32Platform::replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected,
                                                 const Bytes& content, const std::string& within) {
    return win32::replaceFileIfUnchanged(path, expected, content, within);
}

FileResult Win32Platform::createFolders(const std::string& folder, const std::string& base) {
    return createFoldersWithin(folder, base);
}

bool Win32Platform::fileExists(const std::string& path) { return fileExistsWide(path); }

VirtualStoreRoots Win32Platform::virtualStoreRoots() {
    if (!roots_) roots_ = win32::virtualStoreRoots();
    return *roots_;
}

bool Win32Platform::pathExists(const std::string& path) { return pathExistsAnsi(path); }

std::optional<Bytes> Win32Platform::textToBytes(const std::string& text) { return utf8ToAnsi(text); }

std::string Win32Platform::bytesToText(const Bytes& bytes) { return ansiToUtf8(bytes); }

namespace {

// Shows the window over its disabled owner until it is closed.
void runModal(SkinWindow& window, HWND owner) {
    EnableWindow(owner, FALSE);
    ShowWindow(window.hwnd(), SW_SHOW);
    UpdateWindow(window.hwnd());
    runMessagesUntil([&] { return window.closed(); });
    EnableWindow(owner, TRUE);
    if (IsWindow(owner)) SetForegroundWindow(owner);
}

// Clipboard text has CR LF line ends, whatever the text had.
std::wstring withCrLf(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

}  // namespace

void Win32Platform::openUsageWindow() {
    if (usageOpen_) return;  // one at a time, whatever reaches us
    usageOpen_ = true;
    controls::StyledScope styled;
    Ui ui(usageWindowDef());
    SkinWindow usage(ui, art_, WindowEvents{}, main_);
    runModal(usage, main_);
    usageOpen_ = false;
}

void Win32Platform::openHealthWindow(Ui& window, const std::function<void(const std::string&)>& clicked) {
    if (healthOpen_) return;
    healthOpen_ = true;
    controls::StyledScope styled;
    // The list view's class is registered only now: nothing of it may
    // slow the start-up of a program most runs never open this window in.
    controls::registerClasses(ICC_LISTVIEW_CLASSES);
    SkinWindow health(window, art_, WindowEvents{clicked, nullptr, nullptr, nullptr}, main_);
    runModal(health, main_);
    healthOpen_ = false;
}

bool Win32Platform::copyToClipboard(const std::string& text) {
    const std::wstring wide = withCrLf(widen(text));
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) return false;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return false;
    }
    CopyMemory(target, wide.c_str(), bytes);
    GlobalUnlock(memory);
    // Another program may hold the clipboard for a moment.
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        opened = OpenClipboard(owner()) != FALSE;
        if (!opened) Sleep(20);
    }
    if (!opened) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
    return placed;
}

std::vector<std::string> Win32Platform::listFiles(const std::string& folder, const std::string& pattern) {
    return listFilesMatching(folder, pattern);
}

FileListing Win32Platform::listFilesWithReason(const std::string& folder, const std::string& pattern) {
    return listFilesMatchingWithReason(folder, pattern);
}

std::vector<std::string> Win32Platform::listFolders(const std::string& folder) { return listSubfolders(folder); }

std::optional<FileAttributes> Win32Platform::fileAttributes(const std::string& path) { return fileAttributesOf(path); }

FileResult Win32Platform::setFileAttributes(const std::string& path, const FileAttributes& attributes) {
    return setFileAttributesOf(path, attributes);
}

FileResult Win32Platform::createNewFile(const std::string& path, const Bytes& content, const std::string& within) {
    return createNewFileWith(path, content, within);
}

std::string Win32Platform::localTimeStamp() { return win32::localTimeStamp(); }

FileResult Win32Platform::removeEmptyFolder(const std::string& folder, const std::string& within) {
    return removeEmptyFolderWithin(folder, within);
}

std::optional<FileStamp> Win32Platform::fileStamp(const std::string& path) { return fileStampOf(path); }

std::optional<Bytes> Win32Platform::versionResource(const std::string& path) { return versionResourceOf(path); }

bool Win32Platform::elevated() { return elevationOfThisProcess() == Elevation::Administrator; }

namespace {

// Which folder is at `path`, itself and not what a link leads to: the
// volume and file index mixed into one number; 0 when it cannot be told.
unsigned long long folderIdentity(const std::string& path) {
    HANDLE folder = CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information;
    unsigned long long identity = 0;
    if (GetFileInformationByHandle(folder, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        identity = ((static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow) ^
                   (static_cast<unsigned long long>(information.dwVolumeSerialNumber) << 40);
    CloseHandle(folder);
    return identity;
}

}  // namespace

// Under Wine only: a folder this run restricted itself, still the same
// folder, holds what was set then. Wine accepts the setting but reports its
// own default when it is read back, so reading back would refuse every
// backup there. On Windows each item's own owner and rights are read: a
// folder planted inside keeps its own, whatever its parent says.
bool Win32Platform::madeByThisRunUnderWine(const std::string& path) {
    if (!runningUnderWine()) return false;
    for (const RestrictedFolder& folder : restrictedByThisRun_)
        if (isWithinFolder(path, folder.path) && folder.identity != 0 && folderIdentity(folder.path) == folder.identity)
            return true;
    return false;
}

bool Win32Platform::onlyAdministratorsCanWrite(const std::string& path) {
    return madeByThisRunUnderWine(path) || onlyAdministratorsCanWriteItem(path);
}

std::optional<Bytes> Win32Platform::readAdministratorsFile(const std::string& path, std::size_t limit) {
    return win32::readAdministratorsFile(path, limit, madeByThisRunUnderWine(path));
}

FileResult Win32Platform::restrictToAdministrators(const std::string& path) {
    FileResult result = restrictFolderToAdministrators(path);
    if (result.ok) restrictedByThisRun_.push_back({path, folderIdentity(path)});
    return result;
}

FileResult Win32Platform::createAdministratorsFolder(const std::string& folder, const std::string& within) {
    FileResult result = win32::createAdministratorsFolder(folder, within);
    if (result.ok) restrictedByThisRun_.push_back({folder, folderIdentity(folder)});
    return result;
}

void Win32Platform::runInBackground(std::function<void()> job, std::function<void()> done) {
    // The cache the job may read is filled here, on this thread.
    virtualStoreRoots();
    if (!worker_.afterDone) worker_.afterDone = [] { applyAllWindows(); };
    worker_.run(std::move(job), std::move(done));
}

void Win32Platform::endSession() {
    // Windows 7 waits about five seconds for a program in WM_ENDSESSION
    // before it offers to end it; a replace under an antivirus scan ends
    // well within that.
    constexpr DWORD kWaitForRunningJob = 4000;
    using Create = BOOL WINAPI(HWND, LPCWSTR);
    using Destroy = BOOL WINAPI(HWND);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto* create = functionIn<Create>(user32, "ShutdownBlockReasonCreate");
    auto* destroy = functionIn<Destroy>(user32, "ShutdownBlockReasonDestroy");
    // Named only while a job (a file being replaced) runs: the system shows
    // the reason if the wait outlasts its patience.
    const bool reason = !worker_.idle() && main_ && create && create(main_, widen(text::finishingFileWrite).c_str());
    worker_.stopWithin(kWaitForRunningJob);
    if (reason && destroy) destroy(main_);
}

void Win32Platform::waitUntil(const std::function<bool()>& finished) { runMessagesUntil(finished); }

namespace {

constexpr wchar_t kSearchNotifyClass[] = L"HalvornSearchNotify";
constexpr UINT kSearchFinished = WM_APP + 0x41;

LRESULT CALLBACK searchNotifyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kSearchFinished) return DefWindowProcW(hwnd, msg, wp, lp);
    auto* task = reinterpret_cast<SearchTask*>(lp);
    task->done();
    delete task;
    applyAllWindows();
    return 0;
}

HWND makeSearchNotifyWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = searchNotifyProc;
    cls.hInstance = instance;
    cls.lpszClassName = kSearchNotifyClass;
    RegisterClassExW(&cls);
    return CreateWindowExW(0, kSearchNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

}  // namespace

void Win32Platform::searchOnOwnThread(std::function<void(FolderSearchSystem&)> search, std::function<void()> done) {
    if (!searchNotify_) searchNotify_ = makeSearchNotifyWindow();
    auto* task = new SearchTask{std::move(search), std::move(done)};
    if (!searchNotify_ || !startSearchThread(task, searchNotify_, kSearchFinished)) {
        // No thread to be had: no search, and nothing found.
        task->done();
        delete task;
    }
}

Win32Platform::~Win32Platform() {
    // A search still running posts to a window that is gone, and its
    // result goes with it.
    if (searchNotify_) DestroyWindow(searchNotify_);
}

}  // namespace halvorn::win32
