// The backup folders of the health check: where they live, how a new one is
// claimed, and the small record in each that says what undo needs.
//
// A backup folder is `备份\<yyyyMMdd-HHmmss>` (a second one in the same
// second gets "-2", "-3" ... after the time) beside sc.ini in the program's
// folder, or under <LocalAppData>\Halvorn\备份 when the program's folder
// cannot be written. It holds each saved file at its path relative to the
// game folder ("cstrike\userconfig.cfg"), a VirtualStore copy under
// "VirtualStore\" ("VirtualStore\cstrike\userconfig.cfg"), and the record
// 备份记录.txt, UTF-8 with CRLF line ends:
//
//   halvorn-backup 1
//   kind<TAB>cleaning     the player's own cleaning, or
//   kind<TAB>automatic    one the interception made by itself, or
//   kind<TAB>before-undo  what an undo replaced
//   file<TAB><attributes><TAB><path inside the folder><TAB><full original path>
//   ...
//   of<TAB><folder>       a before-undo folder's cleaning, pruned with it
//
// <attributes> are the letters R, H, S for read-only, hidden and system as
// the file had them before it was changed, "-" for none. A file line is
// written before its file is replaced and taken out again if the replace
// fails, so the record never misses a changed file. Lines this version does
// not know are passed over.
//
// Beside each saved file, 清理后\<path> holds the file as the cleaning
// left it (afterCleaning): what an undo compares the file with now, and
// where it finds the lines to put back when the game rewrote the file.
//
// A cleaning that was undone gets a second file, 已撤销.txt, naming the
// folder that holds what was there before the undo. The last cleaning is the
// newest folder, across both places, whose record is a cleaning of either
// kind with at least one file and that was not undone: undo after undo goes
// back through the cleanings one by one, so the player's own stays within
// reach behind automatic ones. "before-undo" folders are never undone
// themselves. Only the newest automatic cleanings are kept (see
// pruneAutomaticBackups); the player's own and their folders never go.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace halvorn::health {

// Files the health check reads whole: configs and menus are a few KB.
inline constexpr std::size_t kFileLimit = 4u << 20;

enum class BackupKind { Cleaning, Automatic, BeforeUndo };

struct BackupEntry {
    FileAttributes attributes;  // of the original before it changed
    std::string relative;       // inside the backup folder
    std::string original;       // the full path it was copied from
};

struct BackupRecord {
    BackupKind kind = BackupKind::Cleaning;
    std::vector<BackupEntry> entries;
    std::string of;  // for a before-undo folder: the cleaning's folder it belongs to; may be empty
};

std::string recordText(const BackupRecord& record);
// Nothing when the text is not a record at all.
std::optional<BackupRecord> parseRecord(const std::string& text);

inline constexpr const char* kRecordName = "备份记录.txt";
inline constexpr const char* kUndoneName = "已撤销.txt";
inline constexpr const char* kUndoneListName = "已撤销的清理.txt";

// Where a new backup folder goes, in order of preference: the folder that
// holds the time-named folders, and the existing folder below which the
// missing ones may be created.
struct BackupPlace {
    std::string folder;
    std::string base;
};
std::vector<BackupPlace> backupPlaces(Platform& platform);

// A newly claimed backup folder, filled one file at a time. An elevated run
// makes it the administrators' own first.
class BackupFolder {
public:
    // Claims a folder named for the time now in the first place that can be
    // written. Nothing, with the reason of the last place tried, when none
    // can.
    static std::optional<BackupFolder> create(Platform& platform, BackupKind kind, FileResult& why);

    const std::string& path() const { return path_; }
    bool holdsFiles() const { return stored_ > 0; }
    // Whether the record names a file that was changed.
    bool recordsFiles() const { return !record_.entries.empty(); }

    // Removes the folder with everything in it; for a cleaning that changed
    // no file, which leaves nothing to undo.
    FileResult discard();

    // Saves `content` at `relative` inside the folder as a new file and
    // reads it back; fails unless the copy is exact.
    FileResult store(const std::string& relative, const Bytes& content);

    // A before-undo folder names the cleaning it belongs to (written with
    // the next entry), so that pruning that cleaning prunes it too.
    void belongsTo(const std::string& cleaningFolder) { record_.of = cleaningFolder; }

    // Adds `entry` to the record, or takes it out again.
    FileResult add(const BackupEntry& entry);
    FileResult remove(const BackupEntry& entry);

private:
    BackupFolder(Platform& platform, std::string path, std::string base, BackupKind kind);
    FileResult writeRecord();

    Platform* platform_;
    std::string path_;
    std::string base_;  // of its place: every write into the folder is checked from there
    BackupRecord record_;
    int stored_ = 0;
};

// The last cleaning of a game folder not yet undone, as the record in its
// folder says.
struct LastCleaning {
    std::string folder;
    BackupRecord record;
    std::string when;  // from the folder's name: "2026-12-13 10:15:00"
};
// Of `gameFolder`, the game folder chosen now: cleanings of other folders
// are neither tried nor in the way. Nothing when `gameFolder` is empty.
std::optional<LastCleaning> lastCleaning(Platform& platform, const std::string& gameFolder);

// The other game folders that have cleanings not yet undone, newest first,
// each once: what the player chose before (the game moved, a second install).
std::vector<std::string> otherCleanedFolders(Platform& platform, const std::string& gameFolder);

// Whether the cleaning in `folder` was undone: its mark, or its line in the
// list of undone cleanings kept where a normal run can write.
bool isUndone(Platform& platform, const std::string& folder);

// The record in a backup folder; nothing when there is none that reads.
std::optional<BackupRecord> recordIn(Platform& platform, const std::string& folder);

// How many automatic cleanings keep their backups.
inline constexpr std::size_t kAutomaticBackupsKept = 20;

// Removes the folders of automatic cleanings beyond the newest
// kAutomaticBackupsKept, with everything in them, and the before-undo
// folders that belong to them; but never one whose undo was begun and not
// finished (noteUndoIncomplete), and never a player's own cleaning or what
// belongs to it.
void pruneAutomaticBackups(Platform& platform);

// Notes in the cleaning's folder that it was undone, and where what was
// there before the undo went. Where that folder cannot be written (an
// elevated run restricted it, and this one runs normally), the cleaning goes
// into the list 已撤销的清理.txt of the first backup place that can be: an
// undone cleaning is never undone, or told undone, a second time.
FileResult markUndone(Platform& platform, const std::string& cleaningFolder, const std::string& beforeUndoFolder);

// Where a cleaning's folder keeps a file as the cleaning left it, beside
// the file as it was at `relative`: "清理后\cstrike\config.cfg". Folders
// of earlier versions have none.
std::string afterCleaning(const std::string& relative);

// Adds a line of `fields` to the list of undone cleanings of the first
// backup place that can be written.
FileResult addUndoNote(Platform& platform, const std::vector<std::string>& fields);

// Notes that an undo of the cleaning in `folder` was tried and did not put
// every file back: it is kept until undone.
FileResult noteUndoIncomplete(Platform& platform, const std::string& folder);

// One place of a cleaning's file (an index into changedLines of the file as
// it was and as the cleaning left it) that the player put back alone.
struct PutBackPlace {
    std::string cleaning;  // the cleaning's folder
    std::string relative;  // the entry's path inside it
    std::size_t index = 0;
    bool sameAs(const PutBackPlace& other) const;
};
std::vector<PutBackPlace> placesPutBack(Platform& platform);
FileResult notePutBack(Platform& platform, const PutBackPlace& place);

// The automatic cleanings of `gameFolder` not yet undone, newest first.
std::vector<LastCleaning> automaticCleanings(Platform& platform, const std::string& gameFolder);

// A path inside a backup folder as the list shows it:
// "VirtualStore\cstrike\x.cfg" is "cstrike\x.cfg（VirtualStore）".
std::string shownName(const std::string& relative);
std::string relativeInBackup(const std::string& file, bool virtualStoreCopy);
bool isVirtualStoreEntry(const std::string& relative);

}  // namespace halvorn::health
