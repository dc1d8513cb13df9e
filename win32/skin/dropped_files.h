// Folders and files dragged from the shell onto a window.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

namespace halvorn::win32 {

struct DroppedItem {
    std::string path;  // UTF-8
    bool isFolder;
};

// The first item of a drop; a person dragging several means the first.
// Releases the drop.
std::optional<DroppedItem> takeFirstDroppedItem(HDROP drop);

}  // namespace halvorn::win32
