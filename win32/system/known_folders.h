// The system's own folders, asked of the shell by their known-folder ids
// (the environment may say anything).
#pragma once

#include "platform/platform.h"

namespace halvorn::win32 {

// Program Files (native and x86), Windows and ProgramData, and the user's
// LocalAppData. A folder the system does not know is left out.
VirtualStoreRoots virtualStoreRoots();

// Where the search for a game folder looks: the player's and the public
// desktop and start menu, the player's Desktop, Downloads and Documents,
// and the temporary folder it never looks in.
SearchPlaces searchPlaces();

}  // namespace halvorn::win32
