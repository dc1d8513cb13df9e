// Who may write a file or folder, from its security descriptor: the facts
// the portable decision in platform/write_rights.h needs.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/write_rights.h"

namespace halvorn::win32 {

// The owner and the access list of the item at `path` itself (a link is
// looked at, not followed), as SID strings; `known` is false when the item
// cannot be opened or its descriptor read.
write_rights::SecurityFacts securityFactsOf(const std::string& path);

// Whether only administrators can change the item at `path`; false for a
// link or junction (the program's own backups hold none) and whenever the
// facts cannot be had.
bool onlyAdministratorsCanWriteItem(const std::string& path);

// Gives the folder at `path` itself a protected access list: administrators
// and the system may do anything, users may read and list, and what is made
// inside inherits that; the owner becomes the Administrators group where the
// system lets it (an elevated token's new items have that owner already).
FileResult restrictFolderToAdministrators(const std::string& path);

// Creates the folder at `path` (its parent existing, inside `within`) with
// that same security from the start: CreateDirectoryW with the descriptor,
// so nothing can be put in it before it is restricted.
FileResult createAdministratorsFolder(const std::string& path, const std::string& within);

// The whole file, read through the handle whose owner and rights were
// judged (sharing reading alone), when only administrators can change it;
// nothing otherwise, for a link and a folder too. `wineTrusts`: the caller
// has found that it runs under Wine and that the file lies in a folder this
// run made the administrators' own; Wine keeps no security of its own to
// read back, so the rights are not judged then. Never true on Windows.
std::optional<Bytes> readAdministratorsFile(const std::string& path, std::size_t limit, bool wineTrusts = false);

// Whether the program runs under Wine: its ntdll exports wine_get_version.
bool runningUnderWine();

}  // namespace halvorn::win32
