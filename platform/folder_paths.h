// Questions about Windows paths that need no system: whether one folder
// lies inside another, and where Windows keeps the redirected copy of a
// file in a protected folder.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace halvorn {

// Whether `path` is `folder` itself or lies inside it. Compared component
// by component, ASCII letters without regard to case, either slash counting
// as a separator: C:\Program Files2 is not inside C:\Program Files. An
// empty folder contains nothing.
bool isWithinFolder(const std::string& path, const std::string& folder);

// Whether two names are the same but for the case of ASCII letters, as
// Windows compares file names.
bool sameIgnoringAsciiCase(const std::string& a, const std::string& b);

// The copy of `path` that Windows writes instead, and reads first, for an
// old program that may not write under a protected folder:
// <LocalAppData>\VirtualStore followed by the path without its drive.
// Nothing for a path outside the protected folders, on another drive, or
// in UNC or \\?\ form.
std::optional<std::string> virtualStoreTwin(const std::string& path, const VirtualStoreRoots& roots);

// Whether the file name `name` matches `pattern`, where '*' stands for any
// run of characters and '?' for exactly one, ASCII letters compared without
// regard to case. Unlike the system's own search, a name never matches
// through its short 8.3 alias: "*.asi" does not find "mod.asix".
bool matchesWildcard(const std::string& name, const std::string& pattern);

// The folder part of a path: everything before its last separator.
std::string parentFolder(const std::string& path);

// The program's folder, in its long form, when it lies inside the temporary
// folder where archive tools unpack what they run; empty otherwise. Either
// may come in 8.3 form (C:\Users\ADMINI~1\...), which compares unlike the
// long form, so both go through `longForm` (the system's long name of a
// path, or the path itself when it has none) first.
using LongForm = std::string (*)(const std::string& path);
std::string programInsideTemporary(const std::string& program, const std::string& temporary, LongForm longForm);

}  // namespace halvorn
