// Choosing, remembering and checking the game's main folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "model/ui.h"
#include "platform/platform.h"

namespace halvorn {

// The store file never legitimately holds more than a path; anything larger
// is not a path and is read as nothing rather than loaded every second.
constexpr std::size_t kStoreFileLimit = 16u * 1024u * 1024u;

// The file whose presence marks a game folder.
constexpr const char* kGameExe = "cstrike.exe";

std::string storeFilePath(Platform& platform);
// The path whose existence makes `folder` a game folder, asked exactly as
// the check asks it.
std::string gameExeOf(const std::string& folder);
bool isGameDirectory(const std::string& folder, Platform& platform);

// Browse button: pick a folder, show it in the path box and remember it.
// The picker opens at `startFolder`.
void browse(Ui& ui, Platform& platform, const std::string& startFolder);

// A folder or file dropped on the main window: taken exactly as if it had
// been chosen in the picker. False when the drop is not taken.
bool dropped(Ui& ui, Platform& platform, const std::string& path, bool isFolder);

// The folder a dropped item stands for: a folder itself, or the folder of
// the game's exe; nothing for any other file.
std::optional<std::string> droppedFolder(const std::string& path, bool isFolder);

// What follows a choice of folder: the path box shows it and the store
// file keeps it, or a message says why not.
void takeFolder(Ui& ui, Platform& platform, const std::string& folder);

// Check timer: judge the path box and reload the stored path.
void checkGameDirectory(Ui& ui, Platform& platform);

// Fill timer, once at start-up: show the stored path and lift the cover.
void fillStoredPath(Ui& ui);

}  // namespace halvorn
