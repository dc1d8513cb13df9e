// The health check: finds what rogue servers left in a game folder, cleans
// what the player ticks with a backup of every file first, and undoes the
// last cleaning. A scan only reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/rules.h"

namespace halvorn::health {

// One row of the health check's list.
struct Finding {
    HijackKind kind;
    std::string file;           // relative to the game folder, as shown ("cstrike\\userconfig.cfg")
    bool virtualStoreCopy = false;  // the copy Windows keeps for the game, which it reads first
    std::string path;           // the full path of the file that was read
    int line = 0;               // 1-based; 0 where a line means nothing (a module)
    std::string content;        // the offending command or entry as written
    std::string explanation;    // what it does, for a player
    bool tickedByDefault = false;
    bool cleanable = false;
    Hit hit;                    // where it lies in the file's bytes, as read
    std::string ranBy;          // for a script the game runs by exec: the file that execs it, as `file`
    // A bind in config.cfg that the game copied here at its exit from a
    // script it runs (same key, same command): its row goes, and counts,
    // with that script's.
    bool gamesCopy = false;
};

// A file as the scan read it, kept so that a cleaning can tell whether it
// changed since.
struct ScannedFile {
    std::string path;
    Bytes content;
};

struct Scan {
    std::string gameFolder;
    std::vector<Finding> findings;
    std::vector<ScannedFile> files;  // every file with a cleanable finding, as read
    // Every file the scan read or looked for, and every folder it listed
    // with the names it found: what to watch for a change.
    std::vector<std::string> tried;
    std::vector<std::pair<std::string, std::vector<std::string>>> listings;
    // The scripts read because another one execs them (and no rule names
    // them), relative to the game folder as `Finding::file`, in the order met.
    std::vector<std::string> reachedByExec;
};

// Reads every file the rules name under `gameFolder` and, for a game in a
// protected folder, its VirtualStore copies, then every script those run by
// exec, to any depth. Changes nothing.
Scan scanGameFolder(Platform& platform, const std::string& gameFolder);

// For a bind, the key as the engine compares keys (ASCII case-blind) and
// the command it keeps, raw bytes; empty for any other finding. Two binds
// with the same one arm the same key the same way, wherever they stand.
std::string boundKeyOf(const Finding& finding);

// Whether the hijack goes on in other lines of the finding's own file (an
// alias written beside the bind that runs it). Such a bind in config.cfg is
// no copy of a script's: the game never writes an alias there.
bool chainGoesOnInItsFile(const Finding& finding);

// The game writes config.cfg whole at every exit, every bind it holds then:
// a bind a script makes comes back there each time. `ticked` (indexes into
// scan.findings) with the copies of the ticked binds added, so that a
// cleaning takes the copy with the script's line.
std::vector<std::size_t> withGamesCopies(const Scan& scan, std::vector<std::size_t> ticked);

// What a cleaning did, file by file, as it stands on disk afterwards.
struct FileOutcome {
    std::string file;           // as shown in the list
    std::string path;           // the full path of the file
    int removed = 0;            // findings removed from this file
    bool ok = true;
    std::string reason;         // the system's reason when not ok
    unsigned long code = 0;
    bool changed = false;       // left alone: it changed since the scan
};

struct CleaningOutcome {
    std::vector<FileOutcome> files;
    std::string backupFolder;   // empty when nothing needed a backup
    int removed() const;        // findings removed, over all files that were written
};

// Removes the findings of `scan` at `ticked` (indexes into scan.findings;
// findings that are not cleanable are passed over). Each file is backed up
// and the backup read back before it is replaced; a file that changed since
// the scan is left alone and reported.
// `kind` marks the backup's record: the player's own, or one the
// interception made by itself.
CleaningOutcome cleanFindings(Platform& platform, const Scan& scan, const std::vector<std::size_t>& ticked,
                              BackupKind kind = BackupKind::Cleaning);

// The message after a cleaning: what was cleaned, what was not and why,
// and the backup folder.
std::string cleaningMessage(const CleaningOutcome& outcome);

// Whether there is a cleaning to undo (the newest not yet undone), across
// restarts. The backup folders and their records are described in
// cleaning/backup.h: the last cleaning is the newest folder whose record is
// a cleaning that changed a file; an undo that put back every file marks it
// undone, one that could not leaves it to be finished later.
// Only cleanings of `gameFolder`, the folder chosen now, count.
bool canUndoLastCleaning(Platform& platform, const std::string& gameFolder);

struct UndoOutcome {
    std::vector<FileOutcome> files;
    std::string backupFolder;   // where what was there before the undo went
    std::string refused;        // why nothing was tried at all, with advice; empty when it was
    std::string notMarked;      // every file is back, but why that could not be noted; empty when it was
};

// Puts back every file of the last cleaning of `gameFolder` byte for byte
// with its attributes, after backing up what is there now (into a folder of
// its own, which is never undone itself). A file that is already as it was
// is left alone; one that cannot be kept first is not touched. A file
// written since the cleaning (neither as it was nor as the cleaning left
// it) gets back only the lines the cleaning changed, each where it stood
// among the same neighbouring lines; when any such place is not found
// exactly once, nothing at all is written and the undo is refused with the
// files and the reason. Every write replaces only the bytes read and kept:
// a write of the game's in between stands, and that file is reported.
//
// Where a file goes back to is derived, never read from the record: the
// game folder chosen now (`gameFolder`) or its VirtualStore twin, plus the
// entry's path, which must name a file the health check reads (its rules,
// or one of `reachedByExec`, the files they reach by `exec`, relative to
// the game folder) and never a program or a module. An entry whose
// recorded original is elsewhere is refused and named. An elevated run
// undoes only from a backup folder that only administrators could have
// written; otherwise it refuses the whole undo with advice.
UndoOutcome undoLastCleaning(Platform& platform, const std::string& gameFolder,
                             const std::vector<std::string>& reachedByExec);
std::string undoMessage(const UndoOutcome& outcome);

// One place the interception took out, in a cleaning not undone: a row the
// player can tick and put back alone.
struct TakenOut {
    PutBackPlace place;
    BackupEntry entry;
    std::string when;     // of the cleaning
    std::string file;     // as the list shows it
    std::string content;  // the lines taken out, as text
    std::string nowThere; // what the cleaning left in their place (a key's default bind); empty when nothing
};

// Every place the interception took out of `gameFolder` and that was put
// back neither alone nor by an undo, newest cleaning first (found from the
// backups: after a restart too).
std::vector<TakenOut> takenOutByInterception(Platform& platform, const std::string& gameFolder);

// Puts back only the chosen places, each where it stood among the same
// neighbouring lines (where a key's default bind took its line's place, the
// line takes it back), after keeping each file as it is now in a
// before-undo folder. A file where any chosen place has no sure place is
// left as it is, and told. Each place put back is noted, so that it is
// neither listed nor undone again.
UndoOutcome putBackTakenOut(Platform& platform, const std::string& gameFolder,
                            const std::vector<std::string>& reachedByExec, const std::vector<TakenOut>& chosen);
std::string putBackMessage(const UndoOutcome& outcome);

// The whole list as plain text, one finding a line: file, line number,
// content, explanation. What a player pastes into a forum.
std::string reportText(const Scan& scan);

// The file as the list and the report name it: a VirtualStore copy with
// its mark after the path.
std::string shownFile(const Finding& finding);

// The text on one line, as a list row and a report line need it: tabs and
// line breaks become blanks.
std::string oneLine(std::string text);

}  // namespace halvorn::health
