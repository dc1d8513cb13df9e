// KeyValues text (GameMenu.res, MasterServers.vdf, ServerBrowser.vdf) read
// into items that keep their byte offsets in the original, so one item can
// be taken out and every other byte kept.
//
// Tokens are "quoted" (no escapes: a backslash is an ordinary byte, as in
// the game's own files) or bare (up to a space, a quote or a brace); "{" and
// "}" open and close a block; "//" comments run to the end of the line. A
// bare token in square brackets ([$WIN32]) is a platform condition: it is
// kept with the item it follows and otherwise ignored. "#base" lines read as
// ordinary key and value.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace halvorn::health::keyvalues {

struct Item {
    std::string_view key;        // without its quotes
    std::size_t begin = 0;       // the key token's first byte (its quote, if quoted)
    std::size_t end = 0;         // past the value or the closing brace, and a condition after it
    int line = 0;                // 1-based line of the key token
    bool block = false;
    std::string_view value;      // without its quotes; a value's only
    std::vector<Item> children;  // a block's only
};

// The top-level items, in order; nullopt when the text is not well formed
// (an unclosed block or quote, a key without a value, a stray brace, blocks
// nested deeper than any real file).
std::optional<std::vector<Item>> parse(std::string_view text);

// The first item named `key` (compared without regard to case), or null.
const Item* find(const std::vector<Item>& items, std::string_view key);

// The bytes that removing `item` takes: its whole lines with the last one's
// line end when nothing else shares those lines (bar spaces and tabs),
// otherwise just the item itself.
struct Range {
    std::size_t begin = 0, end = 0;
};
Range removalRange(std::string_view text, const Item& item);

}  // namespace halvorn::health::keyvalues
