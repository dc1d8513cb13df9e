// What rogue servers of the game leave on disk to pull a player back, as a
// table: which files, how each is read, what a finding does, and whether it
// is ticked or cleanable here. A new hijack is one more row.
//
// Everything here works on the files' raw bytes (the game's own ANSI code
// page, GBK on a Chinese system); nothing touches the disk.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "repair/health_check/parsing/console_script.h"

namespace halvorn::health {

// How a file is read.
enum class FileFormat {
    Config,         // the game's console script: autoexec.cfg, valve.rc, config.cfg ...
    Menu,           // KeyValues GameMenu.res
    MasterList,     // KeyValues MasterServers.vdf and its variants
    ServerBrowser,  // KeyValues ServerBrowser.vdf, its Favorites block
    CommandMenu,    // the in-game command menus: commandmenu.txt ... (parsing/command_menu.h)
    Module,         // a loader module: its presence is the finding
};

// What a finding does to the player; decides its explanation, whether it is
// ticked by default and whether it can be cleaned here.
enum class HijackKind {
    StartupConnect,  // a connect run when the game starts
    BindConnect,     // a key bound to a command that connects
    AliasConnect,    // an alias whose body connects
    MenuConnect,     // a menu item that connects
    MasterServer,    // a master list naming masters that are not ours: one row a file, listed, never counted
    OldMasterServers,  // a master list of the publisher's old masters, which no longer answer: the same
    Favourite,       // a server in the browser's favourites
    LoaderModule,    // a module the game loads from its folder
    Unchecked,       // a file or folder the scan could not read: a hijack may hide there
};

// One row of the table.
struct Rule {
    // Paths relative to the game folder, backslashes; '*' may stand in the
    // last component ("cstrike\\hw\\*.cfg", "*.asi").
    std::vector<std::string> files;
    FileFormat format;
};

const std::vector<Rule>& rules();

// Builds the tables the rules keep (each made on first use) now. Called on
// the windows' thread before any job that scans starts: the Windows build
// makes a function's statics without a lock, so the worker thread must
// never be the first to reach one.
void prepareRules();

// One thing found in one file.
struct Hit {
    HijackKind kind;
    // The bytes a cleaning removes: [begin, end) of the file. For a command
    // on a line of its own, the whole line with its line end (a "//"
    // comment after it stays, and the last line of a file without a final
    // line end takes the line end before it instead); for one of several
    // commands on a line, the command and its separator; for a command the
    // game's line buffer cuts, exactly its bytes and the lost one; for a menu item or
    // a favourite, the whole block, with its lines when it has them to
    // itself. Empty (begin == end) for what is not cleanable.
    std::size_t begin = 0, end = 0;
    int line = 0;          // 1-based line where the hit starts; 0 for a module
    std::string content;   // the command or entry as written, raw bytes
    std::string target;    // what it connects to ("1.2.3.4:27015"), raw bytes; may be empty
    std::string key;       // the bound key or the alias's name, raw bytes; empty otherwise
    // What takes the range's place; empty for a removal. Only a hijacked
    // key's default bind is ever put back (cleaning/default_binds.h).
    std::string replacement;
    // The other commands of the same hijack, removed with it: a chain of
    // aliases is one hijack (bind F2 a1; alias a1 a2; ... alias a16
    // "connect ..."), listed and counted once, its lines shown with it. A
    // part's range is empty where the hit's own range takes it already (a
    // command the two readings of a script cut differently).
    struct Part {
        std::size_t begin = 0, end = 0;
        int line = 0;
        std::string content;
    };
    std::vector<Part> parts;
    // For a script the game may read two ways (`twoReadings`, see
    // script::Reader): whether the command runs when the file is read at
    // once, and when it is read line by line.
    bool twoReadings = false;
    bool runsWhole = true;
    bool runsByLine = false;
    // For a script whose bytes from 0x80 up the builds' tokenizers take
    // differently (`twoTokenizers`, see script::HighBytes): whether the
    // command runs where such a byte ends a word (the Quake lineage, the
    // client rebuild), and where it continues one (build 6152).
    bool twoTokenizers = false;
    bool runsWhereHighBytesEnd = true;
    bool runsWhereHighBytesJoin = true;
    // For a script holding a command longer than the line buffer
    // (`twoCuts`, see script::LongCommands): whether it runs where the rest
    // of such a command runs (ReHLDS, 6152), and where it is dropped (the
    // client rebuild).
    bool twoCuts = false;
    bool runsWhereRestRuns = true;
    bool runsWhereRestDropped = true;
};

// Everything the rows of `format` find in one file's bytes. Sorted by
// `begin`, ranges never overlap. A KeyValues file that is not well formed
// gives nothing (no sure boundaries to cut at); a Module gives nothing
// either: the scan turns the file's presence into a LoaderModule hit.
// `aliases`: those the game's other scripts define (script::aliasesOf), so a
// bind, an alias or a menu item that runs one of them is judged by it, each
// build's reading by the aliases that build reads.
// `bufferBefore`: for a script, the most bytes that may stand in the game's
// command buffer when it runs (script::Reader); with the file's size it
// decides whether the line-by-line reading counts too. A script whose
// aliases nest beyond what the reader follows gives an Unchecked hit (not
// cleanable) besides what it found.
std::vector<Hit> findHits(FileFormat format, const Bytes& file, const script::AliasSets* aliases = nullptr,
                          std::size_t bufferBefore = 0);

// The file without the given hits' ranges (and their parts'), each replaced
// by its `replacement` where it has one; every other byte stays as it was.
// `hits` must come from findHits on the same bytes (any subset).
Bytes withoutHits(const Bytes& file, const std::vector<Hit>& hits);

// When the game runs a script's own commands: at start (the startup
// scripts), when the player hosts a game or a bot match (listenserver.cfg,
// game.cfg), or, for a file reached by exec, when the key of the bind or
// the alias that execs it runs.
enum class RunTime { AtStart, WhenHosting, OnKey, OnAlias };

// By the script's file name (a relative path).
RunTime runTimeOf(const std::string& file);

// What the hit does, in words for a player (UTF-8). `target`, `key` and
// `trigger` (the key or alias name for OnKey / OnAlias) are passed already
// converted to UTF-8 by the caller. `when` words a StartupConnect.
std::string explanation(HijackKind kind, const std::string& target, const std::string& key,
                        RunTime when = RunTime::AtStart, const std::string& trigger = {});

bool tickedByDefault(HijackKind kind);
bool cleanable(HijackKind kind);

// Whether a row counts on the link and in the summary's number. A favourite
// is the player's own choice at least as often as a server's: it is
// listed, never counted.
bool counted(HijackKind kind);

// Whether a module file name (no folder) is one the game ships itself, by
// its exact name (any case): the sound library's codecs Mp3dec.asi,
// Mssv12.asi, Mssv24.asi and Mssv29.asi sit in every game folder, so
// listing them would make every player's folder look hijacked. Any other
// module, however alike its name, is listed.
bool isStockModule(const std::string& fileName);

// Whether a module is one of the sound library's codecs and filters as the
// game's builds ship them beside its Mss32.dll (binkawin.asi, mssmp3.asi,
// mssvoice.asi ...): its exact name, and a version resource that names the
// library's maker, RAD Game Tools. The same name from anyone else is
// listed like any module.
bool isSoundLibraryModule(const std::string& fileName, const std::optional<Bytes>& versionResource);
// Its name alone: whether the version resource is worth asking for.
bool hasSoundLibraryName(const std::string& fileName);

}  // namespace halvorn::health
