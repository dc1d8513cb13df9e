// The console script reader where the engine is exact: the line-by-line
// reading of a large script, aliases nested to any depth, what every build
// refuses, and a chain of aliases as one hijack. Every case here was read
// wrongly by the reader before it followed these rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"
#include "repair/health_check/own_network.h"
#include "repair/health_check/parsing/console_script.h"
#include "repair/health_check/rules.h"

namespace halvorn::health {
namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

const auto S = HijackKind::StartupConnect;
const auto B = HijackKind::BindConnect;
const auto A = HijackKind::AliasConnect;

// Comment lines that take a file past the command buffer, as a server pads it.
std::string padding() {
    std::string pad;
    while (pad.size() < script::kCommandBuffer) pad += "// ........................................................\n";
    return pad;
}

#define GBK_AD "\xB9\xE3\xB8\xE6"       // 广告
#define GBK_WELCOME "\xBB\xB6\xD3\xAD"  // 欢迎

std::string nested(const char* prefix, int levels, const char* tail) {
    std::string text;
    for (int i = 1; i <= levels; ++i) text += std::string("alias ") + prefix + (prefix[0] == 's' ? "" : std::to_string(i)) + " ";
    return text + tail;
}

struct Case {
    const char* name;
    std::string text;
    struct Found {
        HijackKind kind;
        std::string content, key;
        bool runsWhole, runsByLine;
        std::size_t parts;
        // Which builds' tokenizer runs it: 0 both (or the file reads alike),
        // kEnds where a byte from 0x80 up ends a word, kJoins where it
        // continues one (6152).
        int tokenizers = 0;
        // And where a command's rest past 1,023 bytes runs (kRuns) or is
        // dropped (kDropped, the client rebuild); 0 both.
        int cuts = 0;
    };
    std::vector<Found> hits;
    std::string cleaned;  // what cleaning every hit leaves
};

constexpr int kEnds = 1, kJoins = 2, kRuns = 1, kDropped = 2;

std::vector<Case> cases() {
    const std::string pad = padding();
    std::string chain = "bind F2 a1\n";
    for (int i = 1; i < 16; ++i) chain += "alias a" + std::to_string(i) + " a" + std::to_string(i + 1) + "\n";
    chain += "alias a16 \"connect 1.2.3.4\"\n";
    const std::string cutHead = "echo " + std::string(1018, 'a');  // 1,023 bytes
    const std::string longQuote = "echo \"" + std::string(1100, 'a') + "\"";
    return {
        // The line-by-line reading of a padded file: a high byte, a TAB, a
        // CR each end a line there.
        {"a GBK comment hides a connect", pad + "// " GBK_AD "connect 1.2.3.4\n",
         {{S, "connect 1.2.3.4", "", false, true, 0}}, pad + "// " GBK_AD "\n"},
        {"an echo hides one", pad + "echo " GBK_WELCOME "connect 1.2.3.4\n",
         {{S, "connect 1.2.3.4", "", false, true, 0}}, pad + "echo " GBK_WELCOME "\n"},
        {"a TAB after the comment mark", pad + "//\tconnect 1.2.3.4\n",
         {{S, "connect 1.2.3.4", "", false, true, 0}}, pad + "//\t\n"},
        {"a CR in a comment", pad + "// ad\rconnect 1.2.3.4\r\n",
         {{S, "connect 1.2.3.4", "", false, true, 0}}, pad + "// ad\r\r\n"},
        {"bytes after a NUL count for the size", "// " GBK_AD "connect 1.2.3.4\n" + std::string(1, '\0') + pad,
         {{S, "connect 1.2.3.4", "", false, true, 0}}, "// " GBK_AD "\n" + std::string(1, '\0') + pad},
        // Without the hit, the rest of the command would be a bind of three
        // arguments: the whole refused bind goes.
        {"a cleaning never turns a refused bind into one that takes",
         pad + "bind F2\x94\"connect F2\x94\"connect\" \"1.2.3.4\"\n",
         {{S, "\"connect\" \"1.2.3.4\"", "", false, true, 0}}, pad + "\n"},
        {"a connect both readings run is one hit", pad + "connect 1.2.3.4\n",
         {{S, "connect 1.2.3.4", "", true, true, 0}}, pad},
        {"a small file is read at once only", "// " GBK_AD "connect 1.2.3.4\n//\tconnect 5.6.7.8\n", {}, ""},
        // Aliases nested to any depth.
        {"definitions nested twelve deep", nested("a", 12, "connect 1.2.3.4\n"),
         {{A, nested("a", 12, "connect 1.2.3.4"), "a1", true, false, 0}}, ""},
        {"an alias that redefines itself twenty times",
         "bind F7 sr1\n" + nested("sr1", 20, "connect 1.2.3.4\n"),
         {{B, "bind F7 sr1", "F7", true, false, 1}}, ""},
        // What every build refuses.
        {"bind with three arguments", "bind F2 connect 1.2.3.4\nbind \"F2\" \"connect\" \"1.2.3.4\"\n", {}, ""},
        {"bind to no key", "bind F13 \"connect 1.2.3.4\"\nbind ab \"connect 1.2.3.4\"\nbind \"\" \"connect 1.2.3.4\"\n", {}, ""},
        {"key names are case-blind, ESCAPE is a key",
         "bind f2 \"connect 1.2.3.4\"\nbind ESCAPE \"connect 5.6.7.8\"\n",
         {{B, "bind f2 \"connect 1.2.3.4\"", "f2", true, false, 0},
          {B, "bind ESCAPE \"connect 5.6.7.8\"", "ESCAPE", true, false, 0}},
         ""},
        {"an alias named like a command never runs", "alias echo \"connect 1.2.3.4\"\necho hi\nalias Say \"connect 1.2.3.4\"\n", {}, ""},
        {"an alias named like a cvar may", "alias name \"connect 1.2.3.4\"\n",
         {{A, "alias name \"connect 1.2.3.4\"", "name", true, false, 0}}, ""},
        {"a bind replaced later", "bind F2 \"connect 1.2.3.4\"\nbind F2 \"+jump\"\nbind F3 \"connect 1.2.3.4\"\nunbind f3\n"
                                  "bind F4 \"connect 1.2.3.4\"\nunbindall\n", {}, ""},
        {"a one-byte key is that byte only", "bind x \"connect 1.2.3.4\"\nbind X \"+jump\"\n",
         {{B, "bind x \"connect 1.2.3.4\"", "x", true, false, 0}}, "bind X \"+jump\"\n"},
        {"addresses as inet_addr reads them",
         "connect 192.168.1.5 27015\nconnect 192.168.1.5:\nconnect 127.1\nconnect 0x7f000001\nconnect 0300.0250.1.5\n"
         "connect \"10.0.0.1:27015\"\n", {}, ""},
        // "retry" names no server: it rejoins the last one, and at a fresh
        // start there is none; at the top, bound or aliased alike.
        {"retry is no finding", "retry\nbind F2 retry\nalias rj \"disconnect; retry\"\nbind F3 rj\n", {}, ""},
        // A byte from 0x80 up glued to a word: the Quake lineage and the
        // client rebuild end the word there, 6152 goes on.
        {"a connect 6152 reads as one word", "connect" GBK_AD "1.2.3.4\n",
         {{S, "connect" GBK_AD "1.2.3.4", "", true, false, 0, kEnds}}, ""},
        {"a key 6152 does not know keeps the bind it would replace",
         "bind F2 \"connect 1.2.3.4\"\nbind F2" GBK_AD " \"+jump\"\n",
         {{B, "bind F2 \"connect 1.2.3.4\"", "F2", true, false, 0, kJoins}}, "bind F2" GBK_AD " \"+jump\"\n"},
        {"an unbindall 6152 does not know", "bind F2 \"connect 1.2.3.4\"\nunbindall" GBK_AD "\n",
         {{B, "bind F2 \"connect 1.2.3.4\"", "F2", true, false, 0, kJoins}}, "unbindall" GBK_AD "\n"},
        {"an alias 6152 does not take for a command",
         "alias echo" GBK_AD " \"connect 1.2.3.4\"\n",
         {{A, "alias echo" GBK_AD " \"connect 1.2.3.4\"", "echo" GBK_AD, true, false, 0, kJoins}}, ""},
        // Past 1,023 bytes: the rest runs as the next command, its quotes
        // counted afresh (ReHLDS, 6152), or is dropped up to the separator
        // found from the command's start (the client rebuild).
        {"a connect after a long command whose rest the client rebuild drops", longQuote + "; connect 1.2.3.4\n",
         {{S, "connect 1.2.3.4", "", true, false, 0, 0, kDropped}}, longQuote + "; \n"},
        // A chain of aliases is one hijack, cleaned whole.
        {"a sixteen-link chain", chain + "echo done\n", {{B, "bind F2 a1", "F2", true, false, 16}}, "echo done\n"},
        // Cleaning never joins two lines: the tail after a cut keeps its line end.
        {"the tail of a cut command", cutHead + "Xconnect 1.2.3.4\nbind F1 +jump\n",
         {{S, "connect 1.2.3.4", "", true, false, 0, 0, kRuns}}, cutHead + "X\nbind F1 +jump\n"},
    };
}

TEST(EngineRules, ScriptsAreReadAsEveryBuildOfTheEngineRunsThem) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytesOf(c.text);
        const std::vector<Hit> hits = findHits(FileFormat::Config, file);
        ASSERT_EQ(hits.size(), c.hits.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            SCOPED_TRACE("hit " + std::to_string(i));
            EXPECT_EQ(hits[i].kind, c.hits[i].kind);
            if (!c.hits[i].content.empty()) {
                EXPECT_EQ(hits[i].content, c.hits[i].content);
            }
            EXPECT_EQ(hits[i].key, c.hits[i].key);
            EXPECT_EQ(hits[i].runsWhole, c.hits[i].runsWhole);
            EXPECT_EQ(hits[i].runsByLine, c.hits[i].runsByLine);
            EXPECT_EQ(hits[i].parts.size(), c.hits[i].parts);
            const Hit& h = hits[i];
            const int tokenizers = !h.twoTokenizers || (h.runsWhereHighBytesEnd && h.runsWhereHighBytesJoin) ? 0
                                   : h.runsWhereHighBytesEnd                                              ? kEnds
                                                                                                          : kJoins;
            EXPECT_EQ(tokenizers, c.hits[i].tokenizers);
            const int cuts = !h.twoCuts || (h.runsWhereRestRuns && h.runsWhereRestDropped) ? 0
                             : h.runsWhereRestRuns                                      ? kRuns
                                                                                        : kDropped;
            EXPECT_EQ(cuts, c.hits[i].cuts);
        }
        if (hits.empty()) continue;
        const Bytes cleaned = withoutHits(file, hits);
        EXPECT_EQ(textOf(cleaned), c.cleaned);
        EXPECT_TRUE(findHits(FileFormat::Config, cleaned).empty()) << "read again, both ways";
    }
}

// A file small enough to be read at once still is read line by line when
// the scripts that ran it leave enough in the buffer.
TEST(EngineRules, WhatStandsInTheBufferDecidesTheLineByLineReading) {
    const Bytes file = bytesOf("// " GBK_AD "connect 1.2.3.4\n");
    EXPECT_TRUE(findHits(FileFormat::Config, file, nullptr, 0).empty());
    EXPECT_EQ(findHits(FileFormat::Config, file, nullptr, script::kCommandBuffer - file.size() - 2).size(), 1u);
    const std::string calling = "exec big.cfg\necho " + std::string(9000, 'a') + "\n";
    const script::Reader caller(calling);
    ASSERT_EQ(caller.execs().size(), 1u);
    EXPECT_GE(caller.execs()[0].bufferBefore, 9000u);
}

// A planted script whose definitions multiply stops the reader's work: the
// file gets a row that could not be fully checked, and what was found stands.
TEST(EngineRules, AScriptBeyondTheReadersWorkIsNotCalledClean) {
    std::string planted = "connect 1.2.3.4\n";
    // Texts of 60 short words each, unquoted (a token of 515 bytes or more
    // would stop the tokenizer), all different.
    for (int i = 0; i < 400; ++i) {
        planted += "alias p" + std::to_string(i) + " echo";
        for (int word = 0; word < 60; ++word) planted += " w" + std::to_string(i) + "x" + std::to_string(word) + "yyyyyy";
        planted += "\n";
    }
    const std::vector<Hit> hits = findHits(FileFormat::Config, bytesOf(planted));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].kind, HijackKind::Unchecked);
    EXPECT_FALSE(cleanable(hits[0].kind) && hits[0].begin < hits[0].end);
    EXPECT_TRUE(counted(hits[0].kind));
    EXPECT_EQ(hits[1].content, "connect 1.2.3.4");
}

// Each build runs the aliases its own reading defines. Where a byte from
// 0x80 up ends a word, "go" connects and "alias n<GBK>m go" defines "n",
// running "m go"; in 6152 "go" is one unknown word and "n<GBK>m" runs
// "go": no build connects through the second script.
TEST(EngineRules, EachBuildRunsTheAliasesItReads) {
    const std::string defines = "alias go connect" GBK_AD "1.2.3.4\n", calls = "alias n" GBK_AD "m go\n";
    const std::string binds = "bind F2 go\n";
    const script::AliasSets aliases = script::aliasesOf({defines, calls, binds});
    EXPECT_TRUE(findHits(FileFormat::Config, bytesOf(calls), &aliases).empty());
    // A script read alike everywhere still says which build runs it.
    const std::vector<Hit> hits = findHits(FileFormat::Config, bytesOf(binds), &aliases);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(hits[0].twoTokenizers && hits[0].runsWhereHighBytesEnd && !hits[0].runsWhereHighBytesJoin);
}

TEST(EngineRules, InetAddrReadsEveryFormOfAnAddress) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"127.1", 0x7F000001},   {"0x7f000001", 0x7F000001}, {"0300.0250.1.5", 0xC0A80105},
        {"10.65535", 0x0A00FFFF}, {"1.2.3.4", 0x01020304},   {"0172.16.0.1", 0x7A100001},
    };
    for (const auto& [host, value] : cases) EXPECT_EQ(inetAddr(host), std::optional<std::uint32_t>(value)) << host;
    for (const char* refused : {"", "1..2", "256.1.1.1", "1.2.3.4.5", "09", "0xg", "1.2.65536", "lan.example.cn"})
        EXPECT_FALSE(inetAddr(refused)) << refused;
}

}  // namespace
}  // namespace halvorn::health

namespace halvorn::health {
namespace {

// The scan: a small script exec'd by a long one is read line by line too
// (what stands of the caller in the buffer counts), and each finding says
// how the game runs it; a chain of aliases is one row; a script beyond the
// reader's work is a counted row that says so.
TEST(EngineRulesScan, FindingsSayHowTheGameRunsThem) {
    testing::FakePlatform disk;
    const std::string game = "D:\\CS16";
    auto put = [&](const std::string& relative, const std::string& content) {
        disk.files[game + "\\" + relative] = testing::FakePlatform::bytes(content);
    };
    put("cstrike\\autoexec.cfg", "exec small.cfg\n" + padding());
    put("cstrike\\small.cfg", "// " GBK_AD "connect 1.2.3.4\n");
    put("cstrike\\userconfig.cfg", "bind F2 a1\nalias a1 a2\nalias a2 \"connect 5.6.7.8\"\n");
    std::string planted;
    for (int i = 0; i < 400; ++i) {
        planted += "alias p" + std::to_string(i) + " echo";
        for (int word = 0; word < 60; ++word) planted += " w" + std::to_string(i) + "x" + std::to_string(word) + "yyyyyy";
        planted += "\n";
    }
    put("cstrike\\game.cfg", planted);

    const Scan scan = scanGameFolder(disk, game);

    ASSERT_EQ(scan.findings.size(), 3u);
    const Finding& chain = scan.findings[0];
    EXPECT_EQ(chain.file, "cstrike\\userconfig.cfg");
    EXPECT_EQ(chain.content, "bind F2 a1");
    EXPECT_EQ(chain.explanation, explanation(HijackKind::BindConnect, "5.6.7.8", "F2") + text::sameHijackLead + "2、3" +
                                     text::sameHijackTail);
    const Finding& planted_ = scan.findings[1];
    EXPECT_EQ(planted_.file, "cstrike\\game.cfg");
    EXPECT_EQ(planted_.kind, HijackKind::Unchecked);
    EXPECT_EQ(planted_.content, text::notFullyChecked);
    EXPECT_TRUE(counted(planted_.kind));
    EXPECT_FALSE(planted_.cleanable);
    const Finding& hidden = scan.findings[2];
    EXPECT_EQ(hidden.file, "cstrike\\small.cfg");
    EXPECT_EQ(hidden.content, "connect 1.2.3.4");
    EXPECT_NE(hidden.explanation.find(text::runsOnlyByLine), std::string::npos) << hidden.explanation;
    EXPECT_TRUE(hidden.cleanable);
}

}  // namespace
}  // namespace halvorn::health

namespace halvorn::health {
namespace {

// config.cfg begins with unbindall: a bind made by a script that valve.rc
// runs before it is gone at start; so is a bind or an alias a script run
// later replaces, when nothing runs the alias in between. The order is
// taken from the files as read; where it is not known the finding stays.
TEST(EngineRulesScan, ABindOrAliasReplacedLaterInTheRunOrderIsNoFinding) {
    const std::string game = "D:\\CS16";
    static const std::string bind = "bind F2 \"connect 1.2.3.4\"\n";
    const std::string alias = "alias go \"connect 1.2.3.4\"\n";
    const std::string first = "exec language.cfg\nexec later.cfg\n";  // valve.rc
    const struct {
        const char* name;
        std::string valveRc, config;
        std::vector<std::string> found;  // the files of the findings
        std::string language = bind;     // cstrike\language.cfg
        std::string later = {};          // cstrike\later.cfg, when not empty
        std::string deeper = {};         // cstrike\deeper.cfg, when not empty
    } cases[] = {
        {"run before config.cfg", "exec language.cfg\nexec config.cfg\nexec userconfig.cfg\n", "unbindall\nbind w +forward\n",
         {"cstrike\\userconfig.cfg"}},
        {"config.cfg without unbindall", "exec language.cfg\nexec config.cfg\n", "bind w +forward\n",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}},
        {"run after config.cfg too", "exec language.cfg\nexec config.cfg\nexec language.cfg\n", "unbindall\n",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}},
        {"config.cfg not run by valve.rc", "exec language.cfg\n", "unbindall\n",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}},
        {"bound again later, key case-blind", first, "", {"cstrike\\userconfig.cfg"}, bind, "bind f2 \"+jump\"\n"},
        {"unbound later", first, "", {"cstrike\\userconfig.cfg"}, bind, "echo hi\nunbind F2\n"},
        {"unbindall in a script run later", first, "", {"cstrike\\userconfig.cfg"}, bind, "unbindall\n"},
        {"bound again later to a connect", first, "",
         {"cstrike\\language.cfg", "cstrike\\later.cfg", "cstrike\\userconfig.cfg"},
         bind, "bind F2 \"connect 5.6.7.8\"\n"},
        {"unbound by a script run before", "exec later.cfg\nexec language.cfg\n", "",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, bind, "unbind F2\n"},
        {"one-byte keys in another case are other keys", first, "",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"},
         "bind a \"connect 1.2.3.4\"\n", "bind A \"+jump\"\n"},
        {"read line by line: valve.rc's rest runs first", "exec language.cfg\nexec config.cfg\n", "unbindall\n",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, padding() + bind},
        {"alias defined again with nothing", first, "", {"cstrike\\userconfig.cfg"}, alias, "alias go\n"},
        {"alias defined again to something harmless", first, "", {"cstrike\\userconfig.cfg"}, alias,
         "alias go \"+jump\"\n"},
        {"alias defined again in valve.rc", "exec language.cfg\nalias go\n", "", {"cstrike\\userconfig.cfg"}, alias},
        {"alias defined again to a connect", first, "",
         {"cstrike\\language.cfg", "cstrike\\later.cfg", "cstrike\\userconfig.cfg"},
         alias, "alias go \"connect 5.6.7.8\"\n"},
        {"alias called before it is defined again", first, "", {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"},
         alias, "go\nalias go\n"},
        {"alias called through another in between", "exec language.cfg\nexec later.cfg\nalias go\n", "",
         {"cstrike\\language.cfg", "cstrike\\later.cfg", "cstrike\\userconfig.cfg"}, alias, "alias hop go\nhop\n"},
        {"alias in a script valve.rc runs twice", "exec language.cfg\nexec later.cfg\nexec language.cfg\n", "",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, alias, "alias go\n"},
        {"alias defined again in another case", first, "", {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, alias,
         "alias GO\n"},
        {"run by config.cfg, not by valve.rc: order unknown", "exec config.cfg\nexec later.cfg\n",
         "exec language.cfg\n",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, alias, "alias go\n"},
        {"valve.rc read two ways: order unknown", "exec language.cfg\nexec" GBK_AD "later.cfg\n", "",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, bind, "unbind F2\n"},
        {"no valve.rc: order unknown", "", "exec language.cfg\nalias go\n",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, alias},
        // A script read line by line runs after what the buffer holds:
        // valve.rc's rest calls the alias before the script defines it again.
        {"alias called by valve.rc's rest before a script read line by line", "exec language.cfg\nexec later.cfg\ngo\n",
         "", {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, alias, padding() + "alias go\n"},
        {"a script read line by line unbinds the key", first, "", {"cstrike\\userconfig.cfg"}, bind,
         padding() + "unbind F2\n"},
        {"read line by line, a later line of its own runs a script that unbinds it", "exec language.cfg\n", "",
         {"cstrike\\userconfig.cfg"}, bind + "exec deeper.cfg\n" + padding(), {}, "unbind F2\n"},
        {"unbound only where a long command's rest runs", first, "",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, bind, "echo " + std::string(1018, 'a') + "Xunbind F2\n"},
        // More than one exec deep, on either side.
        {"bind made two execs deep, before config.cfg", "exec language.cfg\nexec config.cfg\n", "unbindall\n",
         {"cstrike\\userconfig.cfg"}, "exec deeper.cfg\n", {}, bind},
        {"bind made two execs deep, config.cfg without unbindall", "exec language.cfg\nexec config.cfg\n",
         "bind w +forward\n", {"cstrike\\deeper.cfg", "cstrike\\userconfig.cfg"}, "exec deeper.cfg\n", {}, bind},
        {"bind made two execs deep, the rest of its caller unbinds it", "exec language.cfg\n", "",
         {"cstrike\\userconfig.cfg"}, "exec deeper.cfg\nunbind F2\n", {}, bind},
        {"unbound by a script a later script runs", first, "", {"cstrike\\userconfig.cfg"}, bind, "exec deeper.cfg\n",
         "unbind F2\n"},
        {"alias defined again by a script a later script runs", first, "", {"cstrike\\userconfig.cfg"}, alias,
         "exec deeper.cfg\n", "alias go\n"},
        {"alias called by a script a later script runs", first, "",
         {"cstrike\\language.cfg", "cstrike\\userconfig.cfg"}, alias, "exec deeper.cfg\nalias go\n", "go\n"},
        {"a nested script run twice: order unknown", "exec language.cfg\nexec later.cfg\n", "",
         {"cstrike\\deeper.cfg", "cstrike\\userconfig.cfg"}, "exec deeper.cfg\n", "exec deeper.cfg\nunbindall\n",
         bind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakePlatform disk;
        auto put = [&](const std::string& relative, const std::string& content) {
            disk.files[game + "\\" + relative] = testing::FakePlatform::bytes(content);
        };
        if (!c.valveRc.empty()) put("valve\\valve.rc", c.valveRc);
        put("cstrike\\config.cfg", c.config);
        put("cstrike\\language.cfg", c.language);
        if (!c.later.empty()) put("cstrike\\later.cfg", c.later);
        if (!c.deeper.empty()) put("cstrike\\deeper.cfg", c.deeper);
        put("cstrike\\userconfig.cfg", bind);
        const Scan scan = scanGameFolder(disk, game);
        std::vector<std::string> files;
        for (const Finding& f : scan.findings) files.push_back(f.file);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.found);
    }
}

}  // namespace
}  // namespace halvorn::health

namespace halvorn::health {
namespace {

// The client rebuild's exec refuses a second dot and an upper-case
// extension, which ReHLDS opens: a finding reached only through such a name
// says that only some builds run it.
TEST(EngineRulesScan, AFindingReachedOnlyByANameSomeBuildsRefuseSaysSo) {
    const std::string game = "D:\\CS16";
    const std::string bind = "bind F2 \"connect 1.2.3.4\"\n";
    const struct {
        const char* name;
        std::string autoexec;
        std::vector<std::pair<std::string, std::string>> files;  // in cstrike
        bool said;  // the finding in the last file says so
    } cases[] = {
        {"an upper-case extension", "exec VIP.CFG\n", {{"VIP.CFG", bind}}, true},
        {"a second dot", "exec vip.x.cfg\n", {{"vip.x.cfg", bind}}, true},
        {"a dot folder", "exec ./vip.cfg\n", {{"vip.cfg", bind}}, true},
        {"run by a script reached so", "exec ./a.cfg\n", {{"a.cfg", "exec b.cfg\n"}, {"b.cfg", bind}}, true},
        {"reached by a name every build opens too", "exec ./vip.cfg\nexec vip.cfg\n", {{"vip.cfg", bind}}, false},
        {"a name every build opens", "exec vip.cfg\n", {{"vip.cfg", bind}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakePlatform disk;
        disk.files[game + "\\cstrike\\autoexec.cfg"] = testing::FakePlatform::bytes(c.autoexec);
        for (const auto& [name, content] : c.files)
            disk.files[game + "\\cstrike\\" + name] = testing::FakePlatform::bytes(content);
        const Scan scan = scanGameFolder(disk, game);
        ASSERT_EQ(scan.findings.size(), 1u);
        EXPECT_EQ(scan.findings[0].file, "cstrike\\" + c.files.back().first);
        EXPECT_EQ(scan.findings[0].explanation.find(text::runsOnlyWhereExecNameTaken) != std::string::npos, c.said)
            << scan.findings[0].explanation;
    }
}

}  // namespace
}  // namespace halvorn::health
