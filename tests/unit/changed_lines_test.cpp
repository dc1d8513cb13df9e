// The lines a cleaning changed, and putting them back into a file written
// since, as reversing one hunk of a patch: only at one sure place.
#include <gtest/gtest.h>

#include "repair/health_check/cleaning/changed_lines.h"

namespace halvorn::health {
namespace {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Each case takes the lines a cleaning changed from before to after and puts them back into now, a
// file written since; the result must equal expected.
TEST(ChangedLines, PutsTheCleanedLinesBackAmongTheirNeighboursOrRefuses) {
    struct Case {
        const char* name;
        std::string before, after, now;
        // A null expected means putBack must refuse and return no value.
        const char* expected;  // nullptr: refused
    };
    const std::string config = "unbindall\r\nbind \"a\" \"+moveleft\"\r\nbind \"w\" \"connect 1.2.3.4\"\r\n"
                               "bind \"x\" \"radio3\"\r\nname \"me\"\r\n";
    // Only the w bind differs from config: connect was replaced by a default bind, not removed,
    // and then the game saved the file again with setinfo appended.
    const std::string defaulted = "unbindall\r\nbind \"a\" \"+moveleft\"\r\nbind \"w\" \"+forward\"\r\n"
                                  "bind \"x\" \"radio3\"\r\nname \"me\"\r\n";
    const std::string setinfo = "setinfo \"_vgui_menus\" \"1\"\r\n";
    // Kept as a named string so the c_str() stored in the Case below stays valid for the whole
    // loop.
    const std::string configSaved = config + setinfo;
    // Refusals come where the place is unsure: a neighbour differs, the neighbours appear twice,
    // the line ends changed, or a line now stands above a change first made at the start of the
    // file.
    const Case cases[] = {
        {"unchanged since", "a\nconnect x\nb\n", "a\nb\n", "a\nb\n", "a\nconnect x\nb\n"},
        {"the game added settings", "a\nconnect x\nb\n", "a\nb\n", "a\nb\nc\nd\n", "a\nconnect x\nb\nc\nd\n"},
        {"first line", "connect x\na\n", "a\n", "a\nz\n", "connect x\na\nz\n"},
        {"last line without a line end", "a\r\nconnect x", "a", "a", "a\r\nconnect x"},
        {"a command cut from a line", "a; connect x\nb\n", "a\nb\n", "a\nb\nz\n", "a; connect x\nb\nz\n"},
        {"above the first line is the start of the file", "a; connect x\nb\n", "a\nb\n", "z\na\nb\n", nullptr},
        {"a default bind took its place, the game saved again", config, defaulted,
         defaulted + setinfo, configSaved.c_str()},
        {"two places, both found", "a\nconnect x\nb\nc\nconnect y\nd\n", "a\nb\nc\nd\n", "a\nb\nq\nc\nd\n",
         "a\nconnect x\nb\nq\nc\nconnect y\nd\n"},
        {"a neighbour changed", "a\nconnect x\nb\n", "a\nb\n", "a\nB\n", nullptr},
        {"the place twice", "a\nconnect x\nb\n", "a\nb\n", "a\nb\na\nb\n", nullptr},
        {"the line ends changed", "a\r\nconnect x\r\nb\r\n", "a\r\nb\r\n", "a\nb\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Bytes> back = putBack(bytes(c.now), changedLines(bytes(c.before), bytes(c.after)));
        if (c.expected) {
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(str(*back), c.expected);
        } else {
            // The message is built only if the check fails, that is, only when back holds a value.
            EXPECT_FALSE(back.has_value()) << str(*back);
        }
    }
}

}  // namespace
}  // namespace halvorn::health
