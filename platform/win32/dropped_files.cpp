#include "platform/win32/dropped_files.h"

#include <shellapi.h>

#include <vector>

#include "platform/win32/skin_window.h"
#include "platform/win32/text.h"

namespace halvorn::win32 {

std::optional<DroppedItem> takeFirstDroppedItem(HDROP drop) {
    std::optional<DroppedItem> item;
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        std::vector<wchar_t> path(static_cast<size_t>(length) + 1, L'\0');
        if (length > 0 && DragQueryFileW(drop, 0, path.data(), length + 1) == length) {
            const DWORD attributes = GetFileAttributesW(path.data());
            const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
            item = DroppedItem{narrow(std::wstring(path.data(), length)), isFolder};
        }
    }
    DragFinish(drop);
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
