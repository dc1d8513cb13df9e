// What the file layer looks at when the system refuses a delete or a
// replace, to tell what happened (file_rules.h decides what it means).
#pragma once

#include <string>

#include "platform/file_rules.h"

namespace halvorn::win32 {

// The NT status of this thread's last failed system call, which says more
// than its Win32 error: a pending delete and a real "access denied" both
// come back as ERROR_ACCESS_DENIED. Read it right after the call that
// failed. 0 when ntdll does not offer it.
unsigned long lastNtStatus();

// The attributes at the path, asked without following or opening anything
// (file_rules::kNoAttributes when nothing is there).
unsigned long attributesAt(const std::string& path);

// Size, write time and, when it can be read, the content of the file now.
file_rules::FileLook lookAtFile(const std::string& path);

}  // namespace halvorn::win32
