#include "platform/win32/win32_platform.h"

#include <shobjidl.h>

#include "app/model/texts.h"
#include "app/model/windows.h"
#include "platform/win32/system/com.h"
#include "platform/win32/system/files.h"
#include "platform/win32/system/known_folders.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/system/shell.h"
#include "platform/win32/skin/skin_window.h"
#include "platform/win32/system/text.h"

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
    MessageBoxW(owner(), widen(text).c_str(), widen(title).c_str(), MB_OK);
}

void Win32Platform::showWarning(const std::string& title, const std::string& text) {
    MessageBoxW(owner(), widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONWARNING);
}

std::string Win32Platform::programDirectory() { return win32::programDirectory(); }

std::optional<Bytes> Win32Platform::readFile(const std::string& path, std::size_t limit) {
    return readWholeFile(path, limit);
}

FileResult Win32Platform::deleteFile(const std::string& path) { return deleteFileForcibly(path); }

FileResult Win32Platform::replaceFile(const std::string& path, const Bytes& content) {
    return replaceFileAtomically(path, content);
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

void Win32Platform::openUsageWindow() {
    if (usageOpen_) return;  // one at a time, whatever reaches us
    usageOpen_ = true;
    Ui ui(usageWindowDef());
    SkinWindow usage(ui, art_, WindowEvents{}, main_);
    EnableWindow(main_, FALSE);
    ShowWindow(usage.hwnd(), SW_SHOW);
    UpdateWindow(usage.hwnd());
    runMessagesUntil([&] { return usage.closed(); });
    EnableWindow(main_, TRUE);
    if (IsWindow(main_)) SetForegroundWindow(main_);
    usageOpen_ = false;
}

}  // namespace halvorn::win32
