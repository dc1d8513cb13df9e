// How a file's text is shown to the player: in the encoding it is written
// in. The game's files come in the system's ANSI code page (GBK on a
// Chinese system), but Chinese builds ship some in UTF-8, with or without a
// byte order mark (commandmenu.txt); read as GBK those turn to gibberish.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace halvorn::health {

// Whether the file is written in UTF-8: it starts with the byte order
// mark, or it has bytes beyond ASCII and every one of them stands in a
// well-formed UTF-8 sequence, which Chinese text in GBK all but never does.
bool writtenInUtf8(const Bytes& file);

// Bytes of such a file as text: a byte order mark left out, and a NUL or a
// sequence that does not decode shown as the replacement character (U+FFFD),
// as the ANSI reading shows them.
std::string utf8Shown(std::string_view bytes);

}  // namespace halvorn::health
