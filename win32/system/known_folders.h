// The system's own folders, asked of the shell by their known-folder ids
// (the environment may say anything).
#pragma once

#include "platform/platform.h"

namespace halvorn::win32 {

// Program Files (native and x86), Windows and ProgramData, and the user's
// LocalAppData. A folder the system does not know is left out.
VirtualStoreRoots virtualStoreRoots();

}  // namespace halvorn::win32
