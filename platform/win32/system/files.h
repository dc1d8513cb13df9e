// The file operations behind the platform interface. Paths are UTF-8 and
// go to the W calls, except where the game's own tools are imitated.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::win32 {

// Folder of the running program file, without a trailing backslash.
std::string programDirectory();

// The whole file, or nothing when it is missing, unreadable, a folder or
// longer than `limit` bytes. Opened with full sharing so a game that has
// the file open does not stop us reading it.
std::optional<Bytes> readWholeFile(const std::string& path, std::size_t limit);

// Deletes the file even when it is read-only, hidden or system. An absent
// file counts as deleted. On failure the attributes are as they were.
FileResult deleteFileForcibly(const std::string& path);

// Puts `content` at `path` so that afterwards either the new bytes are
// there with normal attributes, or the old file is exactly as it was. No
// temporary file is left behind and no folder is created.
FileResult replaceFileAtomically(const std::string& path, const Bytes& content);

// Whether a file, not a folder, is at `path`, asked through the wide call.
bool fileExistsWide(const std::string& path);

// Creates `folder` and the missing folders between it and `base`, which must
// exist and contain it; nothing outside `base` is ever made.
FileResult createFoldersWithin(const std::string& folder, const std::string& base);

// Whether the file or folder exists, asked through the ANSI call as the
// game's own tools ask it; a path the ANSI code page cannot carry does not.
bool pathExistsAnsi(const std::string& path);

// The names of the files in `folder` whose long name matches `pattern`
// ('*' and '?'), sorted; hidden and system files too, folders not.
std::vector<std::string> listFilesMatching(const std::string& folder, const std::string& pattern);

// The names of the folders directly in `folder`, sorted, without links and
// junctions.
std::vector<std::string> listSubfolders(const std::string& folder);

// Read-only, hidden, system and whether it is a link; nothing for a missing
// path or a folder.
std::optional<FileAttributes> fileAttributesOf(const std::string& path);

// Sets read-only, hidden and system as given, keeping the rest. Refuses a
// folder and a link.
FileResult setFileAttributesOf(const std::string& path, const FileAttributes& attributes);

// A new file with exactly `content`; fails if anything (a file, a folder, a
// link) is at `path` already, and removes what it made if it could not
// write it whole.
FileResult createNewFileWith(const std::string& path, const Bytes& content);

// The local date and time, "yyyyMMdd-HHmmss".
std::string localTimeStamp();

}  // namespace halvorn::win32
