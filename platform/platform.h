// The operations the program's logic asks of the system: files, the folder
// picker, message boxes, text conversion and the modal usage window.
// Texts are UTF-8 throughout the logic; the system layer converts them to
// whatever the operating system wants (UTF-16 for windows, the ANSI code
// page for the bytes of the directory store file).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

class Ui;

using Bytes = std::vector<unsigned char>;

// The outcome of a file operation. `reason` is the system's own wording of
// what went wrong, ready to show a person; empty when `ok`. `code` is the
// system's error number behind it (0 when there is none), from which the
// logic picks advice.
struct FileResult {
    bool ok = true;
    std::string reason;
    unsigned long code = 0;

    static FileResult success() { return {}; }
    static FileResult failure(std::string why, unsigned long code = 0) {
        return {false, std::move(why), code};
    }
};

// A whole file as read, or why it could not be: what the health check needs
// to tell a clean file from one it could not look into.
struct FileRead {
    enum class Outcome { Read, Missing, TooLarge, Failed };
    Outcome outcome = Outcome::Missing;
    Bytes content;       // when Read
    FileResult failure;  // when Failed: the system's reason and code
};

// The files of a folder, or why it could not be listed. A missing folder
// is listed, with no names: there is nothing in it to miss.
struct FileListing {
    std::vector<std::string> names;
    FileResult result;
};

// The folders where Windows redirects the writes of an old program that
// may not write there, and where it keeps the redirected copies. Windows
// paths without a trailing backslash; empty when the system did not say.
// The attributes of a file that matter to a player and to the hijacks that
// hide a file from him. `reparsePoint` only describes: a link or junction,
// which the program never writes through.
struct FileAttributes {
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool reparsePoint = false;

    bool operator==(const FileAttributes& other) const {
        return readOnly == other.readOnly && hidden == other.hidden && system == other.system &&
               reparsePoint == other.reparsePoint;
    }
    bool operator!=(const FileAttributes& other) const { return !(*this == other); }
};

// What tells that a file changed without reading it: its size and the time
// of its last write (in the system's own units).
struct FileStamp {
    unsigned long long size = 0;
    unsigned long long lastWrite = 0;

    bool operator==(const FileStamp& other) const { return size == other.size && lastWrite == other.lastWrite; }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Error codes of the file layer's own, given beside the system's where no
// system code says it. Bit 29 marks a code as an application's, never one
// of the system's.
namespace file_error {
// A replace waited for a lock, and meanwhile another program (the game)
// wrote the file: putting our bytes in now would undo that write.
inline constexpr unsigned long changedWhileWaiting = 0x20000001ul;
// A folder stands where the file to delete is.
inline constexpr unsigned long folderInFilesPlace = 0x20000002ul;
// The file no longer holds the bytes a replace was computed from: another
// program (the game) wrote it since it was read, and that write stands.
inline constexpr unsigned long changedSinceRead = 0x20000003ul;
}  // namespace file_error

struct VirtualStoreRoots {
    std::vector<std::string> protectedFolders;  // Program Files (both), Windows, ProgramData
    std::string localAppData;                   // the copies live in its VirtualStore folder
};

// A drive as the system reports its kind: only a fixed or removable one is
// worth a look for a game folder (a network share may hang, a disc holds
// no installed game).
struct Drive {
    enum class Kind { Fixed, Removable, Network, Optical, Other };
    std::string root;  // "D:\\"
    Kind kind = Kind::Other;
};

// What a shortcut (.lnk) says, read without resolving it (resolving may
// search disks and the network). Paths as stored, empty when missing.
struct Shortcut {
    std::string target;
    std::string workingFolder;
};

// Where the search for a game folder looks besides the drives. Windows
// paths without a trailing backslash; a folder the system did not name is
// left out.
struct SearchPlaces {
    std::vector<std::string> shortcutFolders;  // the player's and the public desktop and start menu
    std::vector<std::string> personalFolders;  // the player's Desktop, Downloads and Documents
    std::string temporaryFolder;               // never searched: an archive opened in place
};

// What the search for a game folder asks of the system, on a thread of its
// own. Every call only reads, and may be slow (a drive waking up), so the
// search asks elapsedMs() between calls to keep to its time.
class FolderSearchSystem {
public:
    virtual ~FolderSearchSystem() = default;

    // Where to look besides the drives.
    virtual SearchPlaces places() = 0;

    // The full paths of the program files of running processes whose file
    // is named one of `names` (compared without regard to ASCII case).
    // A process this program may not ask about is left out.
    virtual std::vector<std::string> runningPrograms(const std::vector<std::string>& names) = 0;

    // The shortcuts in `folder` and in the folders below it, `depth` levels
    // down (0: the folder alone); links and junctions are not followed.
    virtual std::vector<Shortcut> shortcutsIn(const std::string& folder, int depth) = 0;

    // Every drive with a letter, in letter order.
    virtual std::vector<Drive> drives() = 0;

    // As Platform::listFolders: sorted names, no links or junctions.
    virtual std::vector<std::string> listFolders(const std::string& folder) = 0;

    // As Platform::pathExists and Platform::textToBytes.
    virtual bool pathExists(const std::string& path) = 0;
    virtual bool storable(const std::string& text) = 0;

    // Milliseconds since the search began.
    virtual unsigned long elapsedMs() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Shows the modal folder picker, open at `startFolder` when that names a
    // folder (otherwise wherever the system likes). Empty when the user
    // cancels.
    virtual std::optional<std::string> pickFolder(const std::string& title, const std::string& startFolder) = 0;

    // A modal message box with one OK button; returns when it is closed.
    virtual void showMessage(const std::string& title, const std::string& text) = 0;

    // The same with the warning icon, for every message about a failure.
    virtual void showWarning(const std::string& title, const std::string& text) = 0;

    // Folder of the program file, without a trailing backslash.
    virtual std::string programDirectory() = 0;

    // The whole file, or nothing when it is missing, unreadable or larger
    // than `limit` bytes.
    virtual std::optional<Bytes> readFile(const std::string& path, std::size_t limit) = 0;

    // The same, telling a missing file, one larger than `limit` and one that
    // exists but could not be read (with the system's reason) apart.
    virtual FileRead readFileWithReason(const std::string& path, std::size_t limit) = 0;

    // Removes the file even when it is marked read-only, hidden or system.
    // A file that is already absent, or already being deleted (another
    // program still has it open), counts as a success. `within` is the
    // folder the file is meant to lie in (the chosen game folder, say):
    // neither the file nor a folder between it and `within` may be a
    // junction or link, or nothing is done; those folders are held so that
    // none can be swapped for one meanwhile, and the file opened must lie
    // where `within` itself really leads (see files.h). A sharing or lock
    // violation, which may come from an antivirus looking at the file for a
    // moment, is tried again for about half a second, counted for this file
    // alone; "access denied" is final at once. A file another process holds
    // fails with the sharing-violation code, whatever the system first said;
    // a folder in the file's place with file_error::folderInFilesPlace.
    // May take that half second: call it from a job (runInBackground).
    virtual FileResult deleteFile(const std::string& path, const std::string& within) = 0;

    // Puts `content` at `path` atomically: either the new bytes are there
    // afterwards, or the old file is untouched. Never leaves a temporary
    // file behind and never creates folders. A read-only, hidden or system
    // file at `path` is replaced all the same; the new file has normal
    // attributes. `within`, brief refusals and held files as for deleteFile,
    // except that "access denied" is tried again too (Windows says it for a
    // rename over a file that is open elsewhere). A replace that had to wait
    // looks at the file again before each new try: if it changed meanwhile
    // (the game wrote it), the replace gives up with
    // file_error::changedWhileWaiting rather than put back older bytes.
    virtual FileResult replaceFile(const std::string& path, const Bytes& content, const std::string& within) = 0;

    // Puts `content` at `path` only in place of exactly `expected` (the
    // bytes it was computed from and backed up; nothing: no file may be
    // there), atomically, as replaceFile. The file is compared while no one
    // can write it, set aside and the new one moved in without replacing
    // anything: a write of another program (the game) that comes in
    // between stands, whole, and this call fails with
    // file_error::changedSinceRead, as it does when the bytes differ. The
    // game's own write is kept out only for as long as the compare and a
    // rename take. The attributes of the old file are not carried over.
    virtual FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected,
                                              const Bytes& content, const std::string& within) = 0;

    // Creates `folder` and every missing folder above it up to `base`,
    // which must contain it. Creates nothing outside `base`.
    virtual FileResult createFolders(const std::string& folder, const std::string& base) = 0;

    // Whether a file (not a folder) is at `path`, asked through the wide
    // calls so that any name counts.
    virtual bool fileExists(const std::string& path) = 0;

    // Where Windows keeps redirected copies of files in protected folders.
    // Does not change while the program runs.
    virtual VirtualStoreRoots virtualStoreRoots() = 0;

    // Whether the file or folder exists, asked exactly as the game's own
    // launchers ask it: through the ANSI code page, folders counting too.
    virtual bool pathExists(const std::string& path) = 0;

    // The text in the ANSI code page; empty when a character has no
    // representation there (the caller must not store a different path).
    virtual std::optional<Bytes> textToBytes(const std::string& text) = 0;

    // The bytes read in the ANSI code page. Never fails: bytes that do not
    // decode, and NUL bytes, become replacement characters (U+FFFD), so the
    // text shows that the file holds something odd instead of hiding it.
    virtual std::string bytesToText(const Bytes& bytes) = 0;

    // Opens the usage window modally; returns when it is closed.
    virtual void openUsageWindow() = 0;

    // Opens the health check's window modally for `window` (a state of its
    // definition): shows the state after every event, writes the rows the
    // user ticks back into it, calls `clicked` with the name of each
    // button pressed, and returns when the window is closed (by its close
    // button, Escape, or its frame's visible property turned false).
    virtual void openHealthWindow(Ui& window, const std::function<void(const std::string&)>& clicked) = 0;

    // Puts the text on the clipboard as Unicode text; false when the
    // clipboard could not be had (another program holds it).
    virtual bool copyToClipboard(const std::string& text) = 0;

    // The names (not paths) of the files in `folder` whose long name matches
    // `pattern`, where '*' stands for any run of characters and '?' for one,
    // compared without regard to the case of ASCII letters. Folders are not
    // listed; hidden and system files are. Sorted; empty when the folder is
    // missing or unreadable.
    virtual std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) = 0;

    // The same, with the system's reason when the folder exists but could
    // not be listed.
    virtual FileListing listFilesWithReason(const std::string& folder, const std::string& pattern) = 0;

    // The names of the folders directly in `folder`, sorted, without "." and
    // ".." and without links or junctions.
    virtual std::vector<std::string> listFolders(const std::string& folder) = 0;

    // The attributes of the file at `path`; nothing when there is no file.
    virtual std::optional<FileAttributes> fileAttributes(const std::string& path) = 0;

    // Sets read-only, hidden and system on the file at `path` as given and
    // keeps its other attributes. Refuses a folder and a link.
    virtual FileResult setFileAttributes(const std::string& path, const FileAttributes& attributes) = 0;

    // Writes `content` to a new file at `path`, which must not exist in any
    // form: an existing file, folder or link is left alone and the call
    // fails. Never creates folders; a file that could not be written whole
    // is removed again. `within` as for deleteFile: no folder between it
    // and the file may be a link, and the file must be made where `within`
    // really leads.
    virtual FileResult createNewFile(const std::string& path, const Bytes& content, const std::string& within) = 0;

    // Removes the empty folder at `folder`, which must lie inside `within`;
    // neither it nor a folder between may be a link. A folder that is
    // already gone counts as a success.
    virtual FileResult removeEmptyFolder(const std::string& folder, const std::string& within) = 0;

    // The size and last write time of the file (not a folder) at `path`;
    // nothing when there is none or it cannot be asked.
    virtual std::optional<FileStamp> fileStamp(const std::string& path) = 0;

    // The version resource of the program file at `path` (the details
    // Windows shows for it: its maker, its version) as the system hands it
    // over, for health::version to read; nothing when the file has none or
    // cannot be read. Runs none of the file's code.
    virtual std::optional<Bytes> versionResource(const std::string& path) = 0;

    // The local date and time now, "yyyyMMdd-HHmmss".
    virtual std::string localTimeStamp() = 0;

    // Whether this program runs elevated: with an administrator's full
    // rights, so that what it reads must not come from a place an ordinary
    // program could have written.
    virtual bool elevated() = 0;

    // Whether only administrators (and the system) can change the file or
    // folder at `path`, itself and not what a link there leads to: an
    // administrator owns it and no one else may write, delete or re-permit
    // it. False when that cannot be told.
    virtual bool onlyAdministratorsCanWrite(const std::string& path) = 0;

    // Makes the folder at `path` (itself, not what a link there leads to)
    // the administrators' own: owned by them, changed only by them and the
    // system, read by users, nothing inherited from above, and what is made
    // inside inheriting the same.
    virtual FileResult restrictToAdministrators(const std::string& path) = 0;

    // Creates the folder `folder` (its parent must exist, inside `within`)
    // already the administrators' own, as restrictToAdministrators leaves
    // one: there is no moment in which an ordinary program could put
    // something in it. Fails when anything is there already.
    virtual FileResult createAdministratorsFolder(const std::string& folder, const std::string& within) = 0;

    // The whole file at `path` (not a link), only when its own owner and
    // rights say that only administrators can change it: both read through
    // one handle, which shares reading alone, so the bytes are those of the
    // item judged and nobody writes them meanwhile. Nothing otherwise.
    virtual std::optional<Bytes> readAdministratorsFile(const std::string& path, std::size_t limit) = 0;

    // Work that may wait on the disk, kept off the windows' thread so that
    // the windows keep answering. Runs `job` on the program's one worker
    // thread, jobs one after another in the order given, then `done` on the
    // windows' thread between two events, after which every window shows
    // its state as after an event. The job may call only the file calls
    // above (readFile to localTimeStamp, and programDirectory), and must
    // touch nothing else the windows' thread uses: what it finds it leaves
    // in a place of its own for `done` to take (see background_job.h).
    // When the program ends, jobs not yet begun are dropped with their
    // `done`; the one running is finished, so no file is left half written.
    virtual void runInBackground(std::function<void()> job, std::function<void()> done) = 0;

    // Keeps the windows answering, events and finished jobs included, until
    // `finished` says true. For a window that closes while its job runs:
    // what the job's `done` refers to must outlive it.
    virtual void waitUntil(const std::function<bool()>& finished) = 0;

    // Runs `search` on a thread of its own, never the worker's (whose jobs
    // it must not hold up), with the system's critical-error boxes off (an
    // empty card reader must not ask the player for a disk); then `done` on
    // the windows' thread as for runInBackground. The search may use only
    // the system it is given and what it captured by value: the program
    // ends without waiting for it, and then `done` is never called.
    virtual void searchOnOwnThread(std::function<void(FolderSearchSystem&)> search, std::function<void()> done) = 0;
};

}  // namespace halvorn
