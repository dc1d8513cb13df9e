// Choosing, remembering and checking the game's main folder.
#pragma once

#include <cstddef>
#include <string>

#include "app/ui.h"
#include "platform/platform.h"

namespace halvorn {

// The store file never legitimately holds more than a path; anything larger
// is not a path and is read as nothing rather than loaded every second.
constexpr std::size_t kStoreFileLimit = 16u * 1024u * 1024u;

std::string storeFilePath(Platform& platform);
bool isGameDirectory(const std::string& folder, Platform& platform);

// Browse button: pick a folder, show it in the path box and remember it.
void browse(Ui& ui, Platform& platform);

// Check timer: judge the path box and reload the stored path.
void checkGameDirectory(Ui& ui, Platform& platform);

// Fill timer, once at start-up: show the stored path and lift the cover.
void fillStoredPath(Ui& ui);

}  // namespace halvorn
