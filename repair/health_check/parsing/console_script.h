// The game's console script (autoexec.cfg, config.cfg, valve.rc, a bind's or
// an alias's text) read the way the game runs it, with byte offsets into the
// original so a command can be taken out and every other byte kept.
//
// The game reads a script in two steps, and so does this reader.
//
// 1. The command buffer cuts the text into commands. A command ends at a line
//    feed (LF), or at a ';' when an even number of double quotes stands
//    between the command's start and the ';'. Nothing else counts: a "//"
//    does not stop the count, so quotes inside a comment still pair up with
//    later ones, and a CR is only a blank byte, never a line end.
//        // ad; connect 1.2.3.4        -> "// ad" and " connect 1.2.3.4"
//        echo http://x.cn; retry       -> "echo http://x.cn" and " retry"
//        echo "a; b"; retry            -> "echo "a; b"" and " retry"
//    A command longer than the game's line buffer is cut: its first 1,023
//    bytes run as one command, the byte after them is lost, and what follows
//    is read as the next command.
//    The game reads a file as a C string, so a NUL byte ends the script.
//
// 2. Each command is cut into tokens. Every byte up to 0x20 and every byte
//    from 0x80 up is a blank (the game compares a signed char with ' '):
//        <GBK bytes>connect 1.2.3.4    -> connect, 1.2.3.4
//        connect<A1 A1>1.2.3.4         -> connect, 1.2.3.4 (a full-width space)
//    A "//" where a token would start ends the command; inside a word it is
//    part of the word:
//        connect 1.2.3.4 // ad         -> connect, 1.2.3.4
//        echo http://x.cn              -> echo, http://x.cn
//    A '"' where a token would start opens a quoted token that runs to the
//    next '"' or the end of the command. The bytes { } ( ) ' , : are tokens
//    of their own and end a word:
//        connect 1.2.3.4:27015         -> connect, 1.2.3.4, :, 27015
//    A token of 515 bytes or more, or an 80th token, ends the tokenizing.
//
// A command connects when its first token is "connect" with an address
// (its arguments not empty; the game reads the address from the
// command's text after the first token); or when it is a bind or an alias
// whose text (the arguments after the name, joined with one space, as the
// game joins them) holds a command that connects; or when it names an alias
// that connects. The game keeps one set of aliases for every script it runs:
// given the aliases of the other scripts (aliasesOf, one set per way the
// builds read them), an alias one file defines counts where another file
// names it. So these all connect:
//        bind F2 "connect" "1.2.3.4:27015"   (the key runs "connect 1.2.3.4:27015")
//        alias go "connect 1.2.3.4"; bind F3 go
//        alias a "alias b connect 1.2.3.4"   (running a defines b, which connects)
//        bind F4 vip   (in config.cfg, with alias vip "connect 1.2.3.4" in userconfig.cfg)
// A connect to the player's own network (see own_network.h) does not count,
// nor does "retry": it names no server, it rejoins the one the player was
// last on, and at a fresh start there is none.
//
// Where the engine refuses a command in every build the public sources show,
// it is no finding (docs/console-script-rules.md names each rule's source):
//        bind F2 connect 1.2.3.4        (four arguments: the engine prints its
//                                        usage; Key_Bind_f wants one or two)
//        bind "F2" "connect" "1.2.3.4"  (the same)
//        bind F13 "connect 1.2.3.4"     (no such key: Key_StringToKeynum)
//        alias echo "connect 1.2.3.4"   (commands are matched before aliases:
//                                        Cmd_ExecuteString never runs it)
//        bind F2 "connect 1.2.3.4"; bind F2 +jump   (replaced in the same script)
// Where the builds differ, the reading that runs more is taken: a finding is
// what any build runs.
//
// The line-by-line reading. When the command buffer's use, the file's size
// (bytes after a NUL included) and 2 reach 16,384 bytes, exec does not hand
// the file to the buffer at once but line by line (Cmd_Exec_f with
// COM_ParseLine, later sources; build 3248 may lack it, so both readings
// count). A line ends at every byte below 0x20 and every byte from 0x80 up
// (a signed char); the bytes that end a line are skipped, a TAB starts the
// next one; a line is cut after 1,023 bytes, no byte lost. Each line is then
// split at ';' outside quotes like any buffer text. So in a padded file
//        // 广告connect 1.2.3.4            -> "// " and "connect 1.2.3.4"
//        //<TAB>connect 1.2.3.4           -> "//" and "<TAB>connect 1.2.3.4"
// run a connect that the usual reading keeps in a comment.
//
// Aliases nest to any depth (alias a1 alias a2 alias a3 ... connect, or an
// alias that redefines itself one level per run): the reader follows every
// definition inside a definition, each distinct one once, so a cycle ends
// it; a planted script could make the work grow without end, so the work is
// capped, and a script that reaches the cap says so (Reader::complete).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::health::script {

struct Reach;

// How a command ends.
enum class End {
    Semicolon,  // a ';' outside quotes
    LineFeed,   // an LF
    Overlong,   // cut at the line buffer; the byte at `end` is lost
    Text,       // the end of the text (or a NUL)
    LineBreak,  // line by line: the end of a parsed line (a byte that ends it, or the cut)
};

// The two ways the game may read one script file.
enum class Reading { Usual, ByLine };

// How the tokenizer takes a byte from 0x80 up inside a word. The Quake
// lineage and the client rebuild compare a signed char with ' ' and end the
// word there (connect<GBK>1.2.3.4 is "connect", "1.2.3.4"); build 6152's
// COM_Parse goes on while "c < 0 || c > 32" (one word). Where a word begins
// both take such a byte for a blank. A command either build runs counts.
enum class HighBytes { EndAWord, ContinueIt };

// Whether the two tokenizers may cut `text` differently: somewhere a byte
// from 0x80 up follows a byte a word may hold.
bool highBytesMatter(std::string_view text);

// What the command buffer does with a command longer than its line buffer.
// ReHLDS (outside REHLDS_FIXES) and the Quake lineage, as build 6152 does,
// run its first 1,023 bytes, lose the next byte and read the rest as the
// next command, its quotes counted afresh; the client rebuild runs the
// first 1,023 bytes and drops the rest up to the separator found from the
// command's start. Both count; the second only matters for a script that
// holds such a command.
enum class LongCommands { RestRuns, RestDropped };

// The command buffer's size: a file that can fill it with what stands in
// it already is read line by line.
inline constexpr std::size_t kCommandBuffer = 16384;

// Whether exec reads a file of `fileSize` bytes line by line when up to
// `bufferBefore` bytes may stand in the buffer as it runs (Cmd_Exec_f).
bool readsLineByLine(std::size_t fileSize, std::size_t bufferBefore);

struct Token {
    std::size_t begin = 0, end = 0;  // as written, with the quotes of a quoted token
    std::string_view value;          // what the game takes: without the quotes
};

struct Command {
    std::size_t begin = 0;  // the first byte after the previous command's end
    std::size_t end = 0;    // where its separator is, or the end of the text
    std::size_t next = 0;   // where the next command starts
    End ends = End::Text;
    int line = 1;           // 1-based line of `begin`
    bool startsAfterCut = false;   // the previous command was Overlong
    // LongCommands::RestDropped: the bytes after `end` up to the separator
    // that the buffer drops (`ends` tells that separator).
    std::size_t dropped = 0;
    std::size_t comment = std::string_view::npos;  // where a "//" ended the tokens
    std::vector<Token> tokens;
};

// The commands of `text` in order, empty ones included, up to the first NUL.
std::vector<Command> commandsOf(std::string_view text, HighBytes highBytes = HighBytes::EndAWord,
                                LongCommands longCommands = LongCommands::RestRuns);

// The commands of `text` as exec runs them line by line, in order, up to the
// first NUL: every one ends at a ';' or at its parsed line's end.
std::vector<Command> lineCommandsOf(std::string_view text, HighBytes highBytes = HighBytes::EndAWord);

// Whether `name` is an engine command every build registers: the engine
// looks for a command before an alias, so an alias by that name never runs.
bool isEngineCommand(std::string_view name);

// Whether `name` names a key to bind: one byte is that byte's key; a longer
// name must be in the engine's key-name list, compared case-blind.
bool isKeyName(std::string_view name);

// The bytes the game reads: up to the first NUL.
std::string_view readPart(std::string_view text);

// The text a bind or an alias keeps: its arguments from the third token on,
// joined with one space.
std::string bodyOf(const Command& command);

// The address a connect command names: the command's text after the first
// token, blanks trimmed, without the quotes of a single quoted argument.
std::string addressOf(std::string_view text, const Command& command);

// Which aliases connect and where to, by lower-case name: an address, or
// nothing for one that does not connect.
using AliasTargets = std::map<std::string, std::optional<std::string>, std::less<>>;

// The aliases the given scripts define, as the game knows them once it has
// run them all: one set of names, an alias of one script running another's.
// An alias defined twice connects when either definition does (which one
// the game keeps depends on the order it runs them).
// A script that can reach the line-by-line reading counts with both.
// Each build runs the aliases its own reading defines: where a tokenizer or
// a buffer reads the scripts otherwise, it has a set of its own.
struct AliasSets {
    AliasTargets usual;     // a byte from 0x80 up ends a word; a long command's rest runs
    AliasTargets joining;   // build 6152's tokenizer (HighBytes::ContinueIt), where it reads otherwise
    AliasTargets dropping;  // the client rebuild's buffer (LongCommands::RestDropped), the same
    bool joiningDiffers = false, droppingDiffers = false;

    // The set of the build that reads so.
    const AliasTargets& of(HighBytes highBytes, LongCommands longCommands) const;
    // Whether some build knows `name` (lower case) as an alias.
    bool defines(std::string_view name) const;
};
AliasSets aliasesOf(const std::vector<std::string_view>& scripts);

// What a script connects to when it runs: the address of its first command
// that connects; nullopt when nothing in it connects. Commands a script merely carries as
// text (echo "connect ...") do not run and do not count. `elsewhere`: the
// aliases other scripts define (aliasesOf), or none.
std::optional<std::string> connectIn(std::string_view script, const AliasTargets* elsewhere = nullptr);

// The same analysis for the commands of one script, with the aliases the
// script defines anywhere (at the top, inside binds and aliases) and those
// of `elsewhere`, when given.
//
// `bufferBefore`: the most bytes that may stand in the command buffer when
// the script's exec runs (the unread rest of the scripts that ran it); with
// the script's size it decides whether the line-by-line reading applies.
class Reader {
public:
    // `mayReadByLine` false: the usual reading alone, whatever the size (for
    // a text made of several scripts, each already read as the game would).
    // `highBytes`: the tokenizer of the builds read for (HighBytes).
    explicit Reader(std::string_view text, const AliasTargets* elsewhere = nullptr, std::size_t bufferBefore = 0,
                    bool mayReadByLine = true, HighBytes highBytes = HighBytes::EndAWord,
                    LongCommands longCommands = LongCommands::RestRuns);

    std::string_view text() const { return text_; }
    // The aliases of the other scripts it was given.
    const AliasTargets* elsewhere() const { return elsewhere_; }
    const std::vector<Command>& commands() const { return commands_; }
    // The line-by-line reading's commands; empty when the file cannot reach it.
    const std::vector<Command>& lineCommands() const { return lineCommands_; }
    bool readsLineByLine() const { return byLine_; }

    // Whether running the command connects, and where to.
    std::optional<std::string> connectOf(const Command& command) const;

    // The lower-case alias names running the command may run, and those it
    // defines (an alias's own name and the names defined inside its text).
    std::vector<std::string> callsOf(const Command& command) const;
    std::vector<std::string> definesOf(const Command& command) const;

    // Whether a bind the command makes is undone later in the same reading
    // (`commands` is commands() or lineCommands(), `index` its place there):
    // the key bound again to what does not connect, unbound, or every key
    // unbound.
    bool bindReplacedLater(const std::vector<Command>& commands, std::size_t index) const;

    // False when the script holds more definitions inside definitions than
    // the reader follows: what it found stands, but more may hide there.
    bool complete() const { return !exhausted_; }

    // The aliases this script defines and whether they connect, through
    // its own aliases alone.
    const AliasTargets& ownAliases() const { return aliasTargets_; }

    // The names the script runs by "exec", at the top and inside binds and
    // aliases, in order, each once; how each is reached (by a bind: its key;
    // by an alias: its name).
    struct Exec {
        std::string name;
        enum class By { Script, Bind, Alias } by = By::Script;
        std::string key;  // the bound key or the alias's name
        // The most bytes that may stand in the buffer when it runs: the rest
        // of this script (or of the bind's or alias's text) and what stood
        // there before this script.
        std::size_t bufferBefore = 0;
    };
    std::vector<Exec> execs() const;

private:
    struct Definition {
        std::string name, body;
    };
    void collectAliases();
    const struct Reach& reachOfText(const std::string& body) const;
    struct Reach reachOfCommand(std::string_view text, const Command& command) const;
    std::optional<std::string> aliasConnects(std::string_view name) const;
    void collectExecs(std::string_view text, Exec::By by, const std::string& key, std::size_t rest,
                      std::vector<Exec>& out) const;
    // Spends `bytes` of the work the reader allows itself; false once it is spent.
    bool spend(std::size_t bytes) const;

    std::string_view text_;
    std::size_t bufferBefore_;
    bool byLine_;
    HighBytes highBytes_;
    LongCommands longCommands_;
    std::vector<Command> commands_;
    std::vector<Command> lineCommands_;
    std::vector<Definition> aliases_;
    AliasTargets aliasTargets_;  // this script's own, settled
    const AliasTargets* elsewhere_;
    mutable std::size_t work_ = 0;
    mutable bool exhausted_ = false;
    mutable std::map<std::string, std::shared_ptr<struct Reach>, std::less<>> reaches_;  // by text
};

// Where a name the game runs by "exec" may lie, relative to the game folder,
// in the order the game looks: the mod folders cstrike_schinese, cstrike,
// valve. Empty for a name the game refuses: one holding '\\', ':', '~' or
// "..", one starting with '/', or one not ending in ".cfg" or ".rc" (the game
// adds no extension).
std::vector<std::string> execCandidates(std::string_view name);

// Whether every build opens a script by this name. ReHLDS's Cmd_Exec_f
// takes the extension in any case (Q_stricmp) and any number of dots; the
// client rebuild's refuses a second dot (strchr != strrchr) and wants "cfg"
// or "rc" as written (Q_strcmp): VIP.CFG, ./vip.cfg and vip.x.cfg run only
// in some builds. execCandidates holds what any build opens.
bool everyBuildOpens(std::string_view name);

// Kept for readers of other files that hold console commands (menus):
// a command's first word (without its quotes) and the rest, trimmed.
struct Words {
    std::string_view name;
    std::string_view rest;
};
Words wordsOf(std::string_view command);

}  // namespace halvorn::health::script
