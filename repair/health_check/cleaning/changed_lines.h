// The lines a cleaning changed in a file, with the lines around them, so
// that an undo can put them back into a file the game has rewritten since:
// only where they are found, among the same neighbours, exactly once.
// Like reversing one hunk of a patch, it refuses rather than guess.
#pragma once

#include <optional>
#include <vector>

#include "platform/platform.h"

namespace halvorn::health {

// One place the cleaning changed. Lines keep their line ends ("\r\n",
// "\n", or none for a last line without one), and are compared with them.
struct ChangedLines {
    std::vector<Bytes> before;   // as they were before the cleaning
    std::vector<Bytes> after;    // what the cleaning left there: nothing, a line
                                 // with a command less, or a key's default bind
    std::optional<Bytes> above;  // the line above them after the cleaning; nothing: the file's start
    std::optional<Bytes> below;  // the line below them after it; nothing: the file's end
};

// Every place where `after` differs from `before`, top to bottom.
std::vector<ChangedLines> changedLines(const Bytes& before, const Bytes& after);

// `now` with each place's `after` lines turned back into its `before`
// lines; nothing when any place is not found exactly once among its
// neighbours, or two places overlap.
std::optional<Bytes> putBack(const Bytes& now, const std::vector<ChangedLines>& places);

}  // namespace halvorn::health
