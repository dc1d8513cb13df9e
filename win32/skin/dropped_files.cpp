#include "win32/skin/dropped_files.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "win32/system/com.h"
#include "win32/system/shell.h"
#include "win32/skin/skin_window.h"
#include "win32/system/text.h"

namespace halvorn::win32 {
namespace {

bool endsWithLnk(const std::wstring& path) {
    return path.size() > 4 && lstrcmpiW(path.c_str() + path.size() - 4, L".lnk") == 0;
}

// A shortcut stands for what it points at: players start the game from
// its icon on the desktop and drag that icon as readily as the exe. The
// link is only read, never resolved, so no search or prompt can start.
std::wstring shortcutTarget(const std::wstring& path) {
    if (!endsWithLnk(path)) return path;
    std::wstring target;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(com::createInstance(CLSID_ShellLink, IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t buffer[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(path.c_str(), STGM_READ)) &&
                link->GetPath(buffer, MAX_PATH, nullptr, 0) == S_OK)
                target = buffer;
            file->Release();
        }
        link->Release();
    }
    return target.empty() ? path : target;
}

}  // namespace

std::optional<DroppedItem> takeFirstDroppedItem(HDROP drop) {
    std::optional<DroppedItem> item;
    if (shell::dragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        const UINT length = shell::dragQueryFile(drop, 0, nullptr, 0);
        std::vector<wchar_t> path(static_cast<size_t>(length) + 1, L'\0');
        if (length > 0 && shell::dragQueryFile(drop, 0, path.data(), length + 1) == length) {
            const std::wstring meant = shortcutTarget(std::wstring(path.data(), length));
            const DWORD attributes = GetFileAttributesW(meant.c_str());
            const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            item = DroppedItem{narrow(meant), isFolder};
        }
    }
    shell::dragFinish(drop);
    return item;
}

void SkinWindow::onDropFiles(HDROP drop) {
    const auto item = takeFirstDroppedItem(drop);
    // A modal window (the picker, a message box, the usage window) has the
    // input; a drop behind its back would change what it is about.
    if (!item || !events_.dropped || !IsWindowEnabled(hwnd_)) return;
    if (!events_.dropped(item->path, item->isFolder)) {
        MessageBeep(MB_ICONWARNING);  // not a folder we can take: say so the usual way
        return;
    }
    apply();
}

}  // namespace halvorn::win32
