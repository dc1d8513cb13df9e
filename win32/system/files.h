// The file operations behind the platform interface. Paths are UTF-8 and
// go to the W calls, except where the game's own tools are imitated.
#pragma once

#include "platform/platform.h"

#include <windows.h>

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

// The same, with why not: missing (the file or a folder on its way), larger
// than `limit`, or the system's reason (a file another process holds
// without read sharing comes as a sharing violation).
FileRead readWholeFileWithReason(const std::string& path, std::size_t limit);

// The form of `path` to hand the system: made absolute and normalised,
// then in the \\?\ (or \\?\UNC\) form when it is long (file_rules.h says
// why only then). Every path this layer passes to the system goes through
// it.
std::wstring systemPath(const std::string& path);

// The deadline (GetTickCount64) of the usual patience with brief locks,
// counted from now.
ULONGLONG lockPatienceFromNow();

// Deletes the file even when it is read-only, hidden or system. An absent
// file counts as deleted. On failure the attributes are as they were.
// The file and every folder between it and `within` must be no reparse
// point (junction, symbolic link, mount point): an elevated Halvorn must
// not be steered elsewhere by one that an ordinary user put there. Those
// folders are held open (listing, no delete sharing) until the operation
// ends, so none can be renamed or replaced meanwhile; `within` is held too,
// followed where it is a junction, and its own final path resolved once:
// every item opened must lie at that path plus its tail below `within`. The
// file is opened as itself, never followed, and deleted by that handle.
// A refusal that may be a brief lock (an antivirus, the indexer) is tried
// again, backing off, until `retryUntil`.
FileResult deleteFileForcibly(const std::string& path, const std::string& within,
                              ULONGLONG retryUntil = lockPatienceFromNow());

// Puts `content` at `path` so that afterwards either the new bytes are
// there with normal attributes, or the old file is exactly as it was. No
// temporary file is left behind (ours left by an earlier run that ended
// midway are removed too) and no folder is created. Reparse points, held
// folders, final paths and brief locks as for deleteFileForcibly. The
// temporary file is made new under a random name without following a
// link, checked to lie where meant, and renamed over the target while the
// folders are held. A rename refused because another
// process holds the file comes back as a sharing violation, even where the
// system said access denied.
FileResult replaceFileAtomically(const std::string& path, const Bytes& content, const std::string& within,
                                 ULONGLONG retryUntil = lockPatienceFromNow());

// Puts `content` at `path` only in place of exactly `expected` (nothing: in
// place of no file); see Platform::replaceFileIfUnchanged. Reparse points,
// held folders, final paths, leftovers and brief locks as above. The file is
// held sharing reading only, compared through that handle, renamed aside by
// it and then deleted by it; the new file is moved in without replacing.
FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected, const Bytes& content,
                                  const std::string& within, ULONGLONG retryUntil = lockPatienceFromNow());

// For the Wine tests, which cannot make a junction: called with every file
// or folder a delete or replace opens to check for a reparse point (and
// with each temporary file it creates), with the access and flags it asks
// for; true makes the layer take the item for a reparse point. Null: none.
using OpenSpy = bool (*)(const std::wstring& path, unsigned long access, unsigned long flags);
void setOpenSpyForTests(OpenSpy spy);

// For the Wine tests: called with the target of replaceFileIfUnchanged
// once the file is set aside and before the new one moves in, the moment a
// game's write may come in. Null: none.
using AsideSpy = void (*)(const std::wstring& path);
void setAsideSpyForTests(AsideSpy spy);

// Whether a file, not a folder, is at `path`, asked through the wide call.
bool fileExistsWide(const std::string& path);

// Creates `folder` and the missing folders between it and `base`, which must
// exist and contain it; nothing outside `base` is ever made.
FileResult createFoldersWithin(const std::string& folder, const std::string& base);

// Whether the file or folder exists, asked through the ANSI call as the
// game's own tools ask it; a path the ANSI code page cannot carry does not.
// A path too long for the ANSI call is asked through its long form.
bool pathExistsAnsi(const std::string& path);

// The names of the files in `folder` whose long name matches `pattern`
// ('*' and '?'), sorted; hidden and system files too, folders not.
std::vector<std::string> listFilesMatching(const std::string& folder, const std::string& pattern);

// The same, with the system's reason when the folder is there but could not
// be listed; a missing folder lists as empty.
FileListing listFilesMatchingWithReason(const std::string& folder, const std::string& pattern);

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
// write it whole. The folders between `within` and the file are checked and
// held as for deleteFileForcibly, and the new file must lie at `within`'s
// own final path plus its tail; an empty `within` checks the file alone.
FileResult createNewFileWith(const std::string& path, const Bytes& content, const std::string& within);

// The local date and time, "yyyyMMdd-HHmmss".
std::string localTimeStamp();

// Removes an empty folder inside `within` by handle, never through a link.
FileResult removeEmptyFolderWithin(const std::string& folder, const std::string& within);

// Size and last write time of a file; nothing for a folder or no file.
std::optional<FileStamp> fileStampOf(const std::string& path);

}  // namespace halvorn::win32
