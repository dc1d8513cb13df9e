// The game's console script (autoexec.cfg, config.cfg, valve.rc, a bind's or
// an alias's text) cut the way the game cuts it, with byte offsets into the
// original so a command can be taken out and everything else kept exact.
//
// Commands end at ';' or a line end (LF; a CR before it belongs to the line
// end). "//" starts a comment to the end of the line. Double quotes group: a
// ';' or "//" inside them does nothing, and an unclosed quote ends with its
// line. A UTF-8 byte order mark at the start is not part of the first
// command (the game skips it as it skips spaces).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace halvorn::health::script {

// One command: its bytes without the whitespace around them.
struct Command {
    std::size_t begin = 0, end = 0;
};

struct Line {
    int number = 0;               // 1-based
    std::size_t begin = 0;        // first byte (after a byte order mark on line 1)
    std::size_t contentEnd = 0;   // where the line end (CRLF or LF) starts, or the end of the text
    std::size_t next = 0;         // first byte of the next line; contentEnd for a last line without a line end
    std::size_t comment = 0;      // where a "//" comment starts; contentEnd without one
    std::vector<Command> commands;  // the non-empty ones, in order
};

std::vector<Line> linesOf(std::string_view script);

// A command's first word (without its quotes) and the rest, trimmed.
struct Words {
    std::string_view name;
    std::string_view rest;
};
Words wordsOf(std::string_view command);

// What the game takes as one argument's text: inside the quotes of
// "quoted text" (to the end when the quote is not closed), otherwise as is.
std::string_view unquoted(std::string_view argument);

// Where running `command` connects: the address of `connect <address>`, an
// empty view for `retry`; nullopt for anything else (a `connect` without an
// address does nothing).
std::optional<std::string_view> connectOf(std::string_view command);

// The same for a whole script: the first address it connects to, or an
// empty view when it only retries; nullopt when it does neither. Only the
// script's own commands count, not text they carry (echo "connect ...").
std::optional<std::string_view> connectIn(std::string_view script);

}  // namespace halvorn::health::script
