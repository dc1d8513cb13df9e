// Where a game folder may be on this computer, when the player has not
// chosen one: the places a player's game usually is, asked in the order in
// which they say most about where the game the player uses lies.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace halvorn::finding {

// The whole search stops after this long, whatever it has not looked at.
constexpr unsigned long kSearchBudgetMs = 2000;

// The game folders found, best first, each once: the folder of a running
// game; the targets of the game's shortcuts (or the working folder of a
// launcher's); the folders two levels below the player's own folders; the
// top folders of every fixed or removable drive and those one level below.
// Each folder passes the program's own check and can be stored in sc.ini;
// within one place those that also hold the Chinese layout come first.
// Nothing inside the temporary folder is looked at.
std::vector<std::string> findGameFolders(FolderSearchSystem& system);

}  // namespace halvorn::finding
