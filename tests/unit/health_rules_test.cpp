/*
 * Tests for the health check's rule table and for the hit finders of each file format: console
 * scripts, command menus, KeyValues files, version resources and addresses on the player's own
 * network. Most tests pair a text with the exact hits expected from findHits and the exact bytes
 * that withoutHits should leave behind, so both the finding and the cleaning are checked byte by
 * byte. expectEverySubsetCleansApart then strengthens those checks. It removes every combination
 * of the hits and reads each result back, to confirm that the remaining hits are found again
 * unchanged. The KeyValues texts and menus come from the shared fixtures header.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "health_fixtures.h"
#include "repair/health_check/own_network.h"
#include "repair/health_check/parsing/console_script.h"
#include "repair/health_check/parsing/key_values.h"
#include "repair/health_check/parsing/version_resource.h"
#include "repair/health_check/rules.h"
#include "repair/master_servers.h"

namespace halvorn::health {
namespace {

using namespace fixtures;

// Copies the characters byte for byte, so embedded NULs and GBK bytes reach the finders unchanged.
Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// The inverse of bytesOf. Expected cleaned files are compared as strings, so a mismatch prints
// readable text.
std::string textOf(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// What a test expects of one hit. The byte range is checked through the
// cleaned file, which every case spells out.
struct Expected {
    // Hit's begin and end are not listed here. They are checked indirectly, through the cleaned
    // text each case spells out.
    HijackKind kind;
    std::string content, target, key;
    // A 1-based line number in the scanned file. expectEverySubsetCleansApart sets it to 0,
    // because removing hits moves the lines of those that stay.
    int line;
};

// Compares hits position by position, so the finder's order matters as much as its content.
void expectHits(const std::vector<Hit>& hits, const std::vector<Expected>& expected) {
    // Inside a void helper, a failing ASSERT returns only from this helper. The per-hit checks are
    // skipped so that no index runs past the shorter vector.
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i));
        EXPECT_EQ(hits[i].kind, expected[i].kind);
        EXPECT_EQ(hits[i].content, expected[i].content);
        EXPECT_EQ(hits[i].target, expected[i].target);
        EXPECT_EQ(hits[i].key, expected[i].key);
        EXPECT_EQ(hits[i].line, expected[i].line);
    }
}

// Keeps only the hits whose kind cleanable() accepts, preserving order. This matches what is
// passed to withoutHits when files hold listed-only hits such as master lists.
std::vector<Hit> cleanableOf(const std::vector<Hit>& hits) {
    std::vector<Hit> out;
    for (const Hit& hit : hits)
        if (cleanable(hit.kind)) out.push_back(hit);
    return out;
}

// The promises every file's hits keep whatever the player ticks: sorted,
// apart, inside the file; and removing any subset leaves a file in which
// exactly the others are found again, as they were written.
void expectEverySubsetCleansApart(FileFormat format, const Bytes& file, const std::vector<Hit>& hits) {
    // The first pass checks the invariants that every later removal relies on: each range is
    // ordered, ends within the file, and starts no earlier than the previous hit's end.
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_LE(hits[i].begin, hits[i].end);
        EXPECT_LE(hits[i].end, file.size());
        if (i > 0) {
            EXPECT_LE(hits[i - 1].end, hits[i].begin) << "hits " << i - 1 << " and " << i << " overlap";
        }
        // A hit has a nonempty byte range exactly when its kind is cleanable. Listed-only kinds
        // carry an empty range, so removing them changes nothing.
        EXPECT_EQ(cleanable(hits[i].kind), hits[i].begin < hits[i].end);
    }
    // Caps the exhaustive search below: six hits give 64 removal sets, and the shift below stays
    // small.
    ASSERT_LE(hits.size(), 6u);
    // Each bit of mask marks one hit for removal. With two hits, masks 0 to 3 cover keeping both,
    // removing the first, removing the second and removing both.
    for (unsigned mask = 0; mask < (1u << hits.size()); ++mask) {
        SCOPED_TRACE("removed set " + std::to_string(mask));
        std::vector<Hit> removed;
        std::vector<Expected> left;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (mask >> i & 1) removed.push_back(hits[i]);
            // A hit is expected again if it was not removed, or if its kind is not cleanable: its
            // empty range leaves it in the file even when it is "removed".
            if (!(mask >> i & 1) || !cleanable(hits[i].kind))
                left.push_back({hits[i].kind, hits[i].content, hits[i].target, hits[i].key, 0});
        }
        // Reads the cleaned file back with the same format's finder. The expected hits can only
        // match if removing some hits left the others byte-identical.
        std::vector<Hit> again = findHits(format, withoutHits(file, removed));
        for (Hit& hit : again) hit.line = 0;
        expectHits(again, left);
    }
}

// ---- the table --------------------------------------------------------------

TEST(HealthRules, NameEveryFileRogueServersWriteOnceWithItsFormat) {
    // Every file the rules name, with its format. Game folders appear with backslashes, and
    // wildcard rows such as the hw folder's configs and loader modules use '*'.
    const std::pair<const char*, FileFormat> expected[] = {
        {"cstrike\\autoexec.cfg", FileFormat::Config},
        {"cstrike\\userconfig.cfg", FileFormat::Config},
        {"cstrike\\valve.rc", FileFormat::Config},
        {"cstrike\\config.cfg", FileFormat::Config},
        {"cstrike\\hw\\*.cfg", FileFormat::Config},
        {"cstrike_schinese\\autoexec.cfg", FileFormat::Config},
        {"cstrike_schinese\\userconfig.cfg", FileFormat::Config},
        {"cstrike_schinese\\valve.rc", FileFormat::Config},
        {"cstrike_schinese\\config.cfg", FileFormat::Config},
        {"cstrike_schinese\\hw\\*.cfg", FileFormat::Config},
        {"valve\\autoexec.cfg", FileFormat::Config},
        {"valve\\userconfig.cfg", FileFormat::Config},
        {"valve\\valve.rc", FileFormat::Config},
        {"valve\\config.cfg", FileFormat::Config},
        {"valve\\hw\\*.cfg", FileFormat::Config},
        {"cstrike\\listenserver.cfg", FileFormat::Config},
        {"cstrike\\game.cfg", FileFormat::Config},
        {"cstrike\\joystick.cfg", FileFormat::Config},
        {"cstrike_schinese\\listenserver.cfg", FileFormat::Config},
        {"cstrike_schinese\\game.cfg", FileFormat::Config},
        {"cstrike_schinese\\joystick.cfg", FileFormat::Config},
        {"valve\\listenserver.cfg", FileFormat::Config},
        {"valve\\game.cfg", FileFormat::Config},
        {"valve\\joystick.cfg", FileFormat::Config},
        {"cstrike\\resource\\GameMenu.res", FileFormat::Menu},
        {"valve\\resource\\GameMenu.res", FileFormat::Menu},
        {"cstrike_schinese\\resource\\GameMenu.res", FileFormat::Menu},
        {"platform\\config\\MasterServers.vdf", FileFormat::MasterList},
        {"platform\\config\\rev_MasterServers.vdf", FileFormat::MasterList},
        {"platform\\config\\MasterServers2.vdf", FileFormat::MasterList},
        {"platform\\config\\ServerBrowser.vdf", FileFormat::ServerBrowser},
        {"cstrike_schinese\\commandmenu.txt", FileFormat::CommandMenu},
        {"cstrike_schinese\\spectatormenu.txt", FileFormat::CommandMenu},
        {"cstrike_schinese\\spectcammenu.txt", FileFormat::CommandMenu},
        {"cstrike\\commandmenu.txt", FileFormat::CommandMenu},
        {"cstrike\\spectatormenu.txt", FileFormat::CommandMenu},
        {"cstrike\\spectcammenu.txt", FileFormat::CommandMenu},
        {"*.asi", FileFormat::Module},
        {"*.flt", FileFormat::Module},
        {"opengl32.dll", FileFormat::Module},
    };
    // Flattens the rules into (file, format) pairs, so a file listed twice or under a second
    // format shows up in the counts below.
    std::vector<std::pair<std::string, FileFormat>> listed;
    std::set<FileFormat> formats;
    for (const Rule& rule : rules()) {
        // set::insert returns false for a format already present, which flags a second rule row
        // for one format.
        EXPECT_TRUE(formats.insert(rule.format).second) << "one row per format";
        for (const std::string& file : rule.files) listed.emplace_back(file, rule.format);
    }
    // Together with the count of one per expected pair, the equal sizes mean the table holds
    // exactly these files and nothing more.
    ASSERT_EQ(listed.size(), std::size(expected));
    for (const auto& [file, format] : expected) {
        SCOPED_TRACE(file);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), std::make_pair(std::string(file), format)), 1);
    }
}

// Fixes the three policies for each kind: ticked by default, removable by this program, and
// counted toward the findings. A favourite is removable but never ticked; master lists and loader
// modules are neither.
TEST(HealthRules, TickOnlyWhatPullsThePlayerAwayAndCleanOnlyWhatIsSafeHere) {
    const struct {
        HijackKind kind;
        bool ticked, cleanable;
    } cases[] = {
        {HijackKind::StartupConnect, true, true}, {HijackKind::BindConnect, true, true},
        {HijackKind::AliasConnect, true, true},   {HijackKind::MenuConnect, true, true},
        {HijackKind::MasterServer, false, false}, {HijackKind::Favourite, false, true},
        {HijackKind::LoaderModule, false, false}, {HijackKind::Unchecked, false, false},
        {HijackKind::OldMasterServers, false, false},
    };
    // The kind is traced as its integer value, because HijackKind has no printer.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(tickedByDefault(c.kind), c.ticked);
        EXPECT_EQ(cleanable(c.kind), c.cleanable);
        // A master list is the player's or his build's choice as often as a
        // server's, and a favourite his own: listed, never counted.
        const bool listedOnly = c.kind == HijackKind::Favourite || c.kind == HijackKind::MasterServer ||
                                c.kind == HijackKind::OldMasterServers;
        EXPECT_EQ(counted(c.kind), !listedOnly);
    }
}

// The sentence depends on the run time and the trigger, not only on the kind. A StartupConnect
// whose file runs on a key or alias reads like a press or a custom command. An empty target reads
// as reconnecting to the last server.
TEST(HealthRules, ExplainEachFindingInAPlayersWords) {
    const struct {
        HijackKind kind;
        const char *target, *key, *text;
        // Defaults for cases that give only four fields: the file runs at game start, with no
        // trigger key or alias.
        RunTime when = RunTime::AtStart;
        const char* trigger = "";
    } cases[] = {
        {HijackKind::StartupConnect, "1.2.3.4", "", "创建游戏（开服或打机器人）时自动连接 1.2.3.4", RunTime::WhenHosting},
        {HijackKind::StartupConnect, "", "", "按 F5 时重连上次的服务器", RunTime::OnKey, "F5"},
        {HijackKind::StartupConnect, "1.2.3.4", "", "运行自定义命令 vip 时连接 1.2.3.4", RunTime::OnAlias, "vip"},
        {HijackKind::BindConnect, "1.2.3.4", "F1", "按 F1 时连接 1.2.3.4", RunTime::WhenHosting},
        {HijackKind::StartupConnect, "1.2.3.4:27015", "", "游戏启动时自动连接 1.2.3.4:27015"},
        {HijackKind::StartupConnect, "", "", "游戏启动时自动重连上次的服务器"},
        {HijackKind::BindConnect, "1.2.3.4:27015", "F1", "按 F1 时连接 1.2.3.4:27015"},
        {HijackKind::BindConnect, "", "MOUSE3", "按 MOUSE3 时重连上次的服务器"},
        {HijackKind::AliasConnect, "5.6.7.8", "x", "运行自定义命令 x 时连接 5.6.7.8"},
        {HijackKind::MenuConnect, "1.2.3.4", "", "菜单里的广告项：连接 1.2.3.4"},
        {HijackKind::MenuConnect, "", "", "菜单里的广告项：重连上次的服务器"},
        {HijackKind::MasterServer, "ms.cs16.net:27010", "",
         "游戏向这些主服务器查找服务器；查不到服务器时，请到“服务器搜索修复（可连老外）”页修复"},
        {HijackKind::OldMasterServers, "69.28.151.162:27010", "",
         "游戏原版的旧主服务器，已不再应答，查不到服务器；请到“服务器搜索修复（可连老外）”页修复"},
        {HijackKind::Favourite, "1.2.3.4:27015", "", "收藏夹中的服务器（可能由服务器添加）"},
        {HijackKind::LoaderModule, "", "", "可疑的加载模块，本程序不删除"},
        {HijackKind::Unchecked, "", "", "无法读取"},
    };
    // The explanation is compared as UTF-8 text, so any change in wording or punctuation fails
    // here.
    for (const auto& c : cases) EXPECT_EQ(explanation(c.kind, c.target, c.key, c.when, c.trigger), c.text);
}

TEST(HealthRules, AScriptRunsWhenTheGameRunsItsFile) {
    // Only listenserver.cfg and game.cfg run when hosting, matched without regard to case. A name
    // that merely ends in game.cfg, like mygame.cfg, still runs at start.
    const std::pair<const char*, RunTime> cases[] = {
        {"cstrike\\listenserver.cfg", RunTime::WhenHosting}, {"valve\\GAME.CFG", RunTime::WhenHosting},
        {"cstrike\\autoexec.cfg", RunTime::AtStart},          {"cstrike_schinese\\joystick.cfg", RunTime::AtStart},
        {"cstrike\\mygame.cfg", RunTime::AtStart},
    };
    for (const auto& [file, when] : cases) EXPECT_EQ(runTimeOf(file), when) << file;
}

TEST(HealthRules, ModulesAreFoundByTheirPresenceNotTheirBytes) {
    // A Module file's contents are never scanned. Even an executable header followed by a connect
    // command gives no hits, since modules are reported by their names alone.
    EXPECT_TRUE(findHits(FileFormat::Module, bytesOf("MZ connect 1.2.3.4")).empty());
}

TEST(HealthRules, TheGamesOwnSoundModulesAreNotSuspects) {
    // The stock names are matched whole and without regard to case.
    for (const char* stock : {"Mp3dec.asi", "Mssv12.asi", "Mssv24.asi", "Mssv29.asi", "MSSV12.ASI", "mp3DEC.asi"})
        EXPECT_TRUE(isStockModule(stock)) << stock;
    // Alike is not the same: a name that merely shares the library's prefix,
    // a stock name with another ending, and every filter.
    for (const char* dropped : {"mssad.asi", "mssmp3.asi", "Mssv12.asi.bak", "xMssv12.asi", "Mssv12.flt",
                                "mssdsp.flt", "loader.asi", "opengl32.dll", "Mss"})
        EXPECT_FALSE(isStockModule(dropped)) << dropped;
}

// A version resource as a resource compiler lays it out: each block its
// length, value length, type, UTF-16 key, value and children, each part
// on a 4-byte boundary.
Bytes versionBlock(std::u16string key, const Bytes& value, std::size_t valueLength, bool text,
                   const std::vector<Bytes>& children = {}) {
    // Six header bytes are reserved first (total length, value length, type), and they are filled
    // in once the block's final size is known.
    Bytes block(6, 0);
    // Pads with zero bytes up to the next multiple of 4, the alignment each part of the block
    // starts on.
    auto pad = [&] {
        while (block.size() % 4 != 0) block.push_back(0);
    };
    // The key is written with its terminating NUL as little-endian UTF-16. "Translation" is 12
    // code units, so 24 bytes follow the 6-byte header.
    key.push_back(u'\0');
    for (char16_t c : key) {
        block.push_back(static_cast<unsigned char>(c & 0xFF));
        block.push_back(static_cast<unsigned char>(c >> 8));
    }
    // Continuing that example: the header and key make 30 bytes, padded to 32, and the 4-byte
    // Translation value brings the block to 36 bytes.
    pad();
    block.insert(block.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        pad();
        block.insert(block.end(), child.begin(), child.end());
    }
    // The block's total length is written last, in little-endian order over 16 bits, so it
    // includes the padding before each child.
    block[0] = static_cast<unsigned char>(block.size() & 0xFF);
    block[1] = static_cast<unsigned char>(block.size() >> 8);
    block[2] = static_cast<unsigned char>(valueLength & 0xFF);
    block[3] = static_cast<unsigned char>(valueLength >> 8);
    // Only the low byte of the type is set: 1 for text, 0 for binary. The sixth byte stays 0.
    block[4] = text ? 1 : 0;
    return block;
}

// Builds one string entry. The value is written as little-endian UTF-16 with its NUL.
Bytes versionString(const std::u16string& key, const std::u16string& value, bool lengthInBytes = false) {
    Bytes bytes;
    // For the value "x" this gives 4 bytes: 'x', 0, then the NUL's two zero bytes.
    for (char16_t c : value + u'\0') {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    // The declared value length is normally in UTF-16 characters counting the NUL (2 for "x").
    // With lengthInBytes it is the byte count (4), a second form the reader must also accept.
    return versionBlock(key, bytes, lengthInBytes ? bytes.size() : value.size() + 1, true);
}

// The whole resource: the fixed information (52 bytes), then the string
// tables given, then the languages.
Bytes versionResource(const std::vector<Bytes>& tables, std::u16string rootKey = u"VS_VERSION_INFO") {
    // The binary fixed part is 52 bytes of zeros, except for its signature.
    Bytes fixed(52, 0);
    // The signature occupies the first four bytes, least significant byte first.
    fixed[0] = 0xBD, fixed[1] = 0x04, fixed[2] = 0xEF, fixed[3] = 0xFE;
    // The string tables go in as children of StringFileInfo, in the order given. An empty list
    // leaves the block with no tables.
    const Bytes strings = versionBlock(u"StringFileInfo", {}, 0, true, tables);
    // VarFileInfo holds one Translation entry: four bytes, with a value length of 4 and the binary
    // type.
    const Bytes languages =
        versionBlock(u"VarFileInfo", {}, 0, true, {versionBlock(u"Translation", {0x09, 0x04, 0xB0, 0x04}, 4, false)});
    // The root holds the fixed part as its binary value, with StringFileInfo and VarFileInfo as
    // children. rootKey lets a test give the root the wrong name.
    return versionBlock(rootKey, fixed, fixed.size(), false, {strings, languages});
}

// A resource like the sound library's codecs carry: one English string table with CompanyName and
// FileDescription.
Bytes radCodecResource() {
    return versionResource({versionBlock(u"040904b0", {}, 0, true,
                                         {versionString(u"CompanyName", u"RAD Game Tools, Inc."),
                                          versionString(u"FileDescription", u"MP3 ASI decoder")})});
}

// companyNameOf must find CompanyName without regard to the key's case, in any string table, and
// with either form of value length. It returns nullopt when there is no such key, no table, a
// wrong root or no bytes.
TEST(HealthRules, AVersionResourceNamesItsMaker) {
    const Bytes rad = radCodecResource();
    const struct {
        const char* name;
        Bytes resource;
        std::optional<std::u16string> maker;
    } cases[] = {
        {"as the sound library's codecs carry it", rad, u"RAD Game Tools, Inc."},
        {"a name beyond ASCII, and the key in another case",
         versionResource({versionBlock(u"080404b0", {}, 0, true, {versionString(u"companyname", u"\u96F7\u5FB7")})}),
         u"\u96F7\u5FB7"},
        {"the second language's table names it",
         versionResource({versionBlock(u"040904b0", {}, 0, true, {versionString(u"ProductName", u"x")}),
                          versionBlock(u"080404b0", {}, 0, true, {versionString(u"CompanyName", u"Maker")})}),
         u"Maker"},
        {"a string's length written in bytes", versionResource({versionBlock(u"040904b0", {}, 0, true,
                                                                             {versionString(u"ProductName", u"x", true),
                                                                              versionString(u"CompanyName", u"M", true)})}),
         u"M"},
        {"no maker", versionResource({versionBlock(u"040904b0", {}, 0, true, {versionString(u"ProductName", u"x")})}),
         std::nullopt},
        {"no string tables", versionResource({}), std::nullopt},
        {"another root", versionResource({}, u"VS_VERSION_INFX"), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // optional<u16string> has no gtest printer, so the comparison is checked as a boolean.
        EXPECT_TRUE(version::companyNameOf(c.resource) == c.maker);
    }
    // Cut short anywhere it names nobody (and the sanitizers see no read
    // past the end).
    for (std::size_t size = 0; size < rad.size(); ++size)
        EXPECT_FALSE(version::companyNameOf(Bytes(rad.begin(), rad.begin() + static_cast<std::ptrdiff_t>(size))))
            << size;
}

// A codec counts as the sound library's only when its name has the library's shape and its version
// resource names the library's maker, compared without regard to case.
TEST(HealthRules, TheSoundLibrarysCodecsAreKnownByNameAndMaker) {
    const Bytes rad = radCodecResource();
    // The same name shape with another maker: the name alone is not enough.
    const Bytes other = versionResource(
        {versionBlock(u"040904b0", {}, 0, true, {versionString(u"CompanyName", u"Shenzhen Ad Tools")})});
    // The maker written in lower case still matches.
    const Bytes radWithin = versionResource(
        {versionBlock(u"040904b0", {}, 0, true, {versionString(u"CompanyName", u"rad game tools, inc.")})});
    const struct {
        const char* name;
        std::optional<Bytes> resource;
        bool shipped;
    } cases[] = {
        {"binkawin.asi", rad, true},       {"mssmp3.asi", rad, true},     {"MSSVOICE.ASI", radWithin, true},
        {"mssdsp.flt", rad, true},         {"mssmp3.asi", other, false},  {"mssvoice.asi", std::nullopt, false},
        {"mssmp3.asi", Bytes{}, false},    {"loader.asi", rad, false},    {"mssmp3.asi.bak", rad, false},
        {"xmssmp3.asi", rad, false},       {"opengl32.dll", rad, false},
    };
    // A missing resource (nullopt) and an empty one both fail, as do wrong names with the right
    // maker, such as a trailing ".bak", a leading 'x' or an unrelated DLL.
    for (const auto& c : cases) EXPECT_EQ(isSoundLibraryModule(c.name, c.resource), c.shipped) << c.name;
}

// ---- the game's console script ----------------------------------------------

// config.cfg as the game writes it: unbindall, then the player's binds and
// settings (one bind holding a ';' in quotes, a name in GBK).
const std::string kGameConfig =
    "// This file is overwritten whenever you change your user settings in the game.\n"
    "// Add custom configurations to the file \"userconfig.cfg\".\n"
    "\n"
    "unbindall\n"
    "bind \"TAB\" \"+showscores\"\n"
    "bind \"ENTER\" \"+attack\"\n"
    "bind \"ESCAPE\" \"cancelselect\"\n"
    "bind \"SPACE\" \"+jump\"\n"
    "bind \"'\" \"+moveup\"\n"
    "bind \",\" \"buyammo1\"\n"
    "bind \".\" \"buyammo2\"\n"
    "bind \"/\" \"+movedown\"\n"
    "bind \"1\" \"slot1\"\n"
    "bind \"2\" \"slot2\"\n"
    "bind \"3\" \"slot3\"\n"
    "bind \";\" \"+mlook\"\n"
    "bind \"[\" \"invprev\"\n"
    "bind \"]\" \"invnext\"\n"
    "bind \"`\" \"toggleconsole\"\n"
    "bind \"a\" \"+moveleft\"\n"
    "bind \"b\" \"buy\"\n"
    "bind \"d\" \"+moveright\"\n"
    "bind \"e\" \"+use\"\n"
    "bind \"r\" \"+reload\"\n"
    "bind \"s\" \"+back\"\n"
    "bind \"w\" \"+forward\"\n"
    "bind \"y\" \"messagemode\"\n"
    "bind \"u\" \"messagemode2\"\n"
    "bind \"CTRL\" \"+duck\"\n"
    "bind \"F1\" \"autobuy\"\n"
    "bind \"F5\" \"snapshot\"\n"
    "bind \"F10\" \"quit prompt\"\n"
    "bind \"MOUSE1\" \"+attack\"\n"
    "bind \"MOUSE2\" \"+attack2\"\n"
    "bind \"MWHEELDOWN\" \"invnext\"\n"
    "bind \"MWHEELUP\" \"invprev\"\n"
    "bind \"PAUSE\" \"pause\"\n"
    "_cl_autowepswitch \"1\"\n"
    "cl_dynamiccrosshair \"1\"\n"
    "con_color \"255 180 30\"\n"
    "fps_max \"100\"\n"
    "name \"" HALVORN_GBK_PLAYER "\"\n"
    "rate \"25000\"\n"
    "sensitivity \"3\"\n"
    "volume \"0.8\"\n"
    "+mlook\n"
    "+jlook\n"
    "exec userconfig.cfg\n";

// One console-script case: the input text, the hits in order, and the text left after removing all
// of them.
struct ScriptCase {
    const char* name;
    std::string text;
    std::vector<Expected> hits;
    std::string cleaned;  // with every hit removed
    // Whether each hit connects on its own; a bind that runs an alias stops
    // connecting once the alias is removed.
    bool independent = true;
};

// One-letter shorthands keep the table below on one line per case.
const auto S = HijackKind::StartupConnect;
const auto B = HijackKind::BindConnect;
const auto A = HijackKind::AliasConnect;

// Each case is the expected output of findHits and withoutHits on a Config file. The cases cover
// what must stay unreported; whole-line removal with its line end, or of one command with its
// separator; binds and aliases; the game's tokenizer rules; and the limits of the NUL byte, the
// line buffer and the token length.
std::vector<ScriptCase> scriptCases() {
    // One GBK word used around commands, to show that multibyte text is kept byte for byte.
    const std::string gbk = HALVORN_GBK_AD;
    return {
        // What must not be reported: the file stays as it is.
        {"game's config.cfg", kGameConfig, {}, kGameConfig},
        {"quoted echo", "echo \"connect 1.2.3.4\"\n", {}, "echo \"connect 1.2.3.4\"\n"},
        {"say", "say connect 1.2.3.4\n", {}, "say connect 1.2.3.4\n"},
        {"bind that says", "bind \"F1\" \"say connect\"\n", {}, "bind \"F1\" \"say connect\"\n"},
        {"alias that says", "alias x \"say connect 1.2.3.4; echo retry\"\n", {},
         "alias x \"say connect 1.2.3.4; echo retry\"\n"},
        {"comment", "// connect 1.2.3.4\necho a // retry\n", {}, "// connect 1.2.3.4\necho a // retry\n"},
        {"longer words", "connectx 1.2.3.4\nretry2\nxconnect 1.2.3.4\n", {},
         "connectx 1.2.3.4\nretry2\nxconnect 1.2.3.4\n"},
        {"';' inside quotes", "echo \"a; connect 1.2.3.4\"\n", {}, "echo \"a; connect 1.2.3.4\"\n"},
        {"connect without an address", "connect\nconnect \"\"\n", {}, "connect\nconnect \"\"\n"},

        // A command alone on its line goes with its line end, as written.
        {"LF", "echo a\nconnect 1.2.3.4:27015\necho b\n", {{S, "connect 1.2.3.4:27015", "1.2.3.4:27015", "", 2}},
         "echo a\necho b\n"},
        {"CRLF", "echo a\r\nCONNECT \"1.2.3.4\"\r\necho b\r\n", {{S, "CONNECT \"1.2.3.4\"", "1.2.3.4", "", 2}},
         "echo a\r\necho b\r\n"},
        {"spaces and stray separators", "\t connect  1.2.3.4 ; ;\r\necho b", {{S, "connect  1.2.3.4", "1.2.3.4", "", 1}},
         "echo b"},
        {"last line without line end", "echo a\r\nconnect 1.2.3.4", {{S, "connect 1.2.3.4", "1.2.3.4", "", 2}}, "echo a"},
        {"last lines without line end", "echo a\nconnect 9.9.9.9\nconnect 1.2.3.4",
         {{S, "connect 9.9.9.9", "9.9.9.9", "", 2}, {S, "connect 1.2.3.4", "1.2.3.4", "", 3}}, "echo a"},
        {"only line", "connect 1.2.3.4", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}}, ""},
        {"byte order mark", "\xEF\xBB\xBF" "connect 1.2.3.4\r\necho a\r\n", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}},
         "\xEF\xBB\xBF" "echo a\r\n"},
        {"comment stays", "connect 1.2.3.4 // " + gbk + "\n", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}},
         "// " + gbk + "\n"},
        {"'//' inside quotes", "echo \"//\"; connect 1.2.3.4\n", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}},
         "echo \"//\"\n"},

        // One of several commands goes with its own separator.
        {"last of two", "echo hi; connect 1.2.3.4\n", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}}, "echo hi\n"},
        {"first of two", "connect 1.2.3.4; echo hi\n", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}}, "echo hi\n"},
        {"middle", "echo a;connect 1.2.3.4;echo b\r\n", {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}}, "echo a;echo b\r\n"},
        {"GBK around", "say " + gbk + "; connect 9.9.9.9; say " + gbk + "\n", {{S, "connect 9.9.9.9", "9.9.9.9", "", 1}},
         "say " + gbk + "; say " + gbk + "\n"},
        {"two hits on a line", "connect 9.9.9.9; connect 1.2.3.4\n",
         {{S, "connect 9.9.9.9", "9.9.9.9", "", 1}, {S, "connect 1.2.3.4", "1.2.3.4", "", 1}}, "\n"},

        // Binds and aliases whose own text connects.
        {"bind quoted", "bind \"F1\" \"connect 1.2.3.4:27015\"\n",
         {{B, "bind \"F1\" \"connect 1.2.3.4:27015\"", "1.2.3.4:27015", "F1", 1}}, ""},
        {"bind bare", "echo a\nBIND f2 \"connect 1.2.3.4\"\n", {{B, "BIND f2 \"connect 1.2.3.4\"", "1.2.3.4", "f2", 2}},
         "echo a\n"},
        // Key_Bind_f takes a key and one text: more arguments bind nothing.
        {"bind with more arguments", "BIND f2 connect 1.2.3.4\n", {}, "BIND f2 connect 1.2.3.4\n"},
        {"bind with ';' in quotes", "bind F3 \"echo " + gbk + "; connect 1.2.3.4\"; echo ok\n",
         {{B, "bind F3 \"echo " + gbk + "; connect 1.2.3.4\"", "1.2.3.4", "F3", 1}}, "echo ok\n"},
        {"alias retry then connect", "alias x \"retry; connect 5.6.7.8\"\r\n",
         {{A, "alias x \"retry; connect 5.6.7.8\"", "5.6.7.8", "x", 1}}, ""},
        // A chain is one hijack, listed at the command that sets it off.
        {"bind that runs an alias", "alias rr \"connect 9.9.9.9\"\nbind F4 rr\n", {{B, "bind F4 rr", "9.9.9.9", "F4", 2}}, ""},
        {"alias of an alias", "alias a b\nalias B \"connect 1.2.3.4\"\n", {{A, "alias a b", "1.2.3.4", "a", 1}}, ""},
        {"alias that defines an alias", "alias a \"alias b connect 9.9.9.9\"\n",
         {{A, "alias a \"alias b connect 9.9.9.9\"", "9.9.9.9", "a", 1}}, ""},
        {"aliases in a cycle", "alias a b\nalias b a\nbind F1 a\n", {}, "alias a b\nalias b a\nbind F1 a\n"},
        {"bind with its text in two quotes", "bind F2 \"connect\" \"1.2.3.4:27015\"\n", {},
         "bind F2 \"connect\" \"1.2.3.4:27015\"\n"},

        // The command buffer cuts at ';' before the tokenizer sees "//".
        {"comment before ';'", "// " + gbk + "; connect 203.0.113.41\n", {{S, "connect 203.0.113.41", "203.0.113.41", "", 1}},
         "// " + gbk + "\n"},
        {"'//' inside a word", "echo http://qq.example.cn; connect 203.0.113.40\r\n",
         {{S, "connect 203.0.113.40", "203.0.113.40", "", 1}}, "echo http://qq.example.cn\r\n"},
        {"'//' then ';'", "connect 1.1.1.1 //; connect 2.2.2.2\n",
         {{S, "connect 1.1.1.1", "1.1.1.1", "", 1}, {S, "connect 2.2.2.2", "2.2.2.2", "", 1}}, "\n"},
        {"quotes counted inside a comment", "// say \"; connect 1.2.3.4\n// \"a\"; connect 9.9.9.9\n",
         {{S, "connect 9.9.9.9", "9.9.9.9", "", 2}},
         "// say \"; connect 1.2.3.4\n// \"a\"\n"},
        {"CR alone is no line end", "echo a\rconnect 1.2.3.4\nconnect\r5.6.7.8\n",
         {{S, "connect\r5.6.7.8", "5.6.7.8", "", 2}}, "echo a\rconnect 1.2.3.4\n"},

        // Bytes from 0x80 up are blanks to the tokenizer.
        {"GBK glued before the command", gbk + "connect 203.0.113.44\n", {{S, "connect 203.0.113.44", "203.0.113.44", "", 1}}, ""},
        {"full-width space", "echo a\nconnect\xA1\xA1" "203.0.113.45\n",
         {{S, "connect\xA1\xA1" "203.0.113.45", "203.0.113.45", "", 2}}, "echo a\n"},
        {"GBK ends a word", "connect" + gbk + "x 1.2.3.4\n", {{S, "connect" + gbk + "x 1.2.3.4", "x 1.2.3.4", "", 1}}, ""},
        {"a Chinese alias name without quotes", "alias " + gbk + " \"connect 1.2.3.4\"\n", {},
         "alias " + gbk + " \"connect 1.2.3.4\"\n"},
        {"single-character tokens", "CONNECT(1.2.3.4)\nbind F1 \"connect:1.2.3.4\"\n",
         {{S, "CONNECT(1.2.3.4)", "(1.2.3.4)", "", 1}, {B, "bind F1 \"connect:1.2.3.4\"", ":1.2.3.4", "F1", 2}}, ""},

        // A NUL ends the script; the line buffer cuts an overlong command.
        {"NUL", std::string("connect 1.2.3.4\0\nconnect 5.6.7.8\n", 33), {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}},
         std::string("\0\nconnect 5.6.7.8\n", 18)},
        {"cut at the line buffer, a byte lost", "echo " + std::string(1018, 'a') + "Xconnect 1.2.3.4\necho " +
         std::string(1018, 'a') + "connect 5.6.7.8\n",
         {{S, "connect 1.2.3.4", "1.2.3.4", "", 1}},
         "echo " + std::string(1018, 'a') + "X\necho " + std::string(1018, 'a') + "connect 5.6.7.8\n"},
        {"a token too long stops the tokenizer", "connect " + std::string(520, '1') + "\n", {},
         "connect " + std::string(520, '1') + "\n"},

        // The player's own network is not a hijack; only plain addresses count as such.
        {"LAN server", "bind \"F12\" \"connect 192.168.1.20:27015\"\nconnect 10.0.0.5\nconnect localhost\n", {},
         "bind \"F12\" \"connect 192.168.1.20:27015\"\nconnect 10.0.0.5\nconnect localhost\n"},
        {"octal is public", "connect 0172.16.0.1\nalias x \"connect 127.0.0.1; connect 8.8.8.8\"\n",
         {{S, "connect 0172.16.0.1", "0172.16.0.1", "", 1}, {A, "alias x \"connect 127.0.0.1; connect 8.8.8.8\"", "8.8.8.8", "x", 2}},
         ""},

        // The game's own config.cfg with a hijack written into it.
        {"hijacked config.cfg",
         kGameConfig + "bind \"F12\" \"connect 6.6.6.6:27015\"\nconnect 6.6.6.6:27015\n",
         {{B, "bind \"F12\" \"connect 6.6.6.6:27015\"", "6.6.6.6:27015", "F12", 49},
          {S, "connect 6.6.6.6:27015", "6.6.6.6:27015", "", 50}},
         kGameConfig},
        // Its unbindall undoes a bind written before it.
        {"a bind before config.cfg's unbindall",
         "bind \"F2\" \"connect 6.6.6.6:27015\"\n" + kGameConfig + "connect 6.6.6.6:27015\n",
         {{S, "connect 6.6.6.6:27015", "6.6.6.6:27015", "", 50}},
         "bind \"F2\" \"connect 6.6.6.6:27015\"\n" + kGameConfig},
    };
}

// For each case, the finder's hits must match exactly, removing them must give the cleaned text,
// and that text must produce no hits when read again.
TEST(HealthRules, ConsoleScriptHitsAndTheirCleaningAreByteExact) {
    for (const ScriptCase& c : scriptCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytesOf(c.text);
        const std::vector<Hit> hits = findHits(FileFormat::Config, file);
        expectHits(hits, c.hits);
        EXPECT_EQ(textOf(withoutHits(file, hits)), c.cleaned);
        // Removing every hit must leave nothing to find. A range that was too short would leave a
        // connect behind, and that would surface here.
        EXPECT_TRUE(findHits(FileFormat::Config, withoutHits(file, hits)).empty());
        // Subsets are only tried when each hit connects on its own. Otherwise removing an alias
        // would also silence the bind that runs it.
        if (c.independent) expectEverySubsetCleansApart(FileFormat::Config, file, hits);
    }
}

// Removing one of two neighbouring hits must leave the other readable. The expected texts show how
// line ends are divided: a hit on an unterminated last line claims the line end before it, so in
// the third case a lone CRLF stays.
TEST(HealthRules, ConsoleScriptRemovingOneOfTwoHitsKeepsTheOtherIntact) {
    const struct {
        const char *text, *withoutFirst, *withoutSecond;
    } cases[] = {
        {"echo a\nconnect 9.9.9.9\nconnect 1.2.3.4", "echo a\nconnect 1.2.3.4", "echo a\nconnect 9.9.9.9"},
        {"connect 9.9.9.9; connect 1.2.3.4\n", "connect 1.2.3.4\n", "connect 9.9.9.9; \n"},
        {"connect 1.2.3.4\r\nconnect 9.9.9.9", "\r\nconnect 9.9.9.9", "connect 1.2.3.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Bytes file = bytesOf(c.text);
        const std::vector<Hit> hits = findHits(FileFormat::Config, file);
        // Fatal, because the two removals below index hits[1].
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(textOf(withoutHits(file, {hits[0]})), c.withoutFirst);
        // The second case shows that removing only the later command of a line keeps the "; "
        // after the first command.
        EXPECT_EQ(textOf(withoutHits(file, {hits[1]})), c.withoutSecond);
    }
}

// The game keeps one set of aliases for all the scripts it runs: a server
// that writes the alias into one file and the bind into another still
// hijacks the key.
TEST(HealthRules, AnAliasOneScriptDefinesCountsWhereAnotherRunsIt) {
    // Four scripts that define aliases. The third one has a NUL byte in the middle, and the game
    // stops reading a file at that point.
    const std::string scripts[] = {
        "alias vip \"connect 1.2.3.4\"\nalias lan \"connect 192.168.1.2\"\n",
        "alias go vip",  // a chain through another file, and no line end
        std::string("alias hidden \"connect 9.9.9.9\"\n") + '\0' + "alias after \"connect 5.5.5.5\"\n",
        "alias buy1 \"buy ak47\"\n",
    };
    // aliasesOf resolves aliases across all the scripts together. "go" points to "vip", which is
    // defined in another file, and it resolves to that alias's target.
    const script::AliasSets aliases = script::aliasesOf({scripts[0], scripts[1], scripts[2], scripts[3]});
    // The `usual` map holds the resolved target for each alias name. `at` throws if "go" is
    // missing, so this check also proves the name was recorded.
    EXPECT_EQ(aliases.usual.at("go"), std::optional<std::string>("1.2.3.4"));
    EXPECT_EQ(aliases.usual.count("after"), 0u);  // past a NUL, which ends that file for the game

    const struct {
        const char* text;
        std::vector<Expected> hits;
    } cases[] = {
        {"bind \"F4\" \"vip\"\n", {{B, "bind \"F4\" \"vip\"", "1.2.3.4", "F4", 1}}},
        {"bind F6 go\n", {{B, "bind F6 go", "1.2.3.4", "F6", 1}}},
        {"alias x \"hidden\"\n", {{A, "alias x \"hidden\"", "9.9.9.9", "x", 1}}},
        {"bind F7 lan\nbind F8 buy1\nbind F9 after\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Bytes file = bytesOf(c.text);
        // When the shared aliases are passed in, a bind or alias that names one counts as a hit.
        // Its target comes from the other file.
        const std::vector<Hit> hits = findHits(FileFormat::Config, file, &aliases);
        expectHits(hits, c.hits);
        EXPECT_TRUE(findHits(FileFormat::Config, withoutHits(file, hits), &aliases).empty());
        // Without the shared aliases, the same text is only a name, so no hit is found.
        EXPECT_TRUE(findHits(FileFormat::Config, file).empty());  // alone, the name is nothing
    }
    // A command menu's button runs its command in the same console.
    const Bytes menu = bytesOf("\"1\" \"VIP\" \"vip\"\n\"2\" \"BUY\" \"buy1\"\n");
    // Only the button that connects is a hit. Its target is taken from the alias definition.
    const std::vector<Hit> buttons = findHits(FileFormat::CommandMenu, menu, &aliases);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].target, "1.2.3.4");
    // Only the connecting button's line is removed. The other button stays with its line end.
    EXPECT_EQ(textOf(withoutHits(menu, buttons)), "\"2\" \"BUY\" \"buy1\"\n");
}

// The host part is the text up to the first ':' or blank, and it is read in every form inet_addr
// accepts. A leading zero is octal, so some private-looking addresses are public, and a malformed
// octet fails. A leading blank leaves an empty host, which is not exempt.
TEST(HealthRules, OnlyPlainAddressesOfThePlayersOwnNetworkAreExempt) {
    const std::pair<const char*, bool> cases[] = {
        {"10.0.0.5", true},           {"10.255.255.255:27015", true}, {"172.16.0.1", true},
        {"172.31.255.1:27016", true}, {"192.168.1.20:27015", true},   {"127.0.0.1", true},
        {"169.254.3.4", true},        {"localhost", true},            {"LocalHost:27015", true},
        {"172.15.0.1", false},        {"172.32.0.1", false},          {"192.169.1.1", false},
        {"169.253.1.1", false},       {"11.0.0.1", false},            {"203.0.113.7", false},
        {"0172.16.0.1", false},  // octal to inet_addr: 122.16.0.1
        {"010.0.0.1", false},         {"10.0.0.1.5", false},          {"10.0.0.256", false},
        {" 10.0.0.1", false},         {"8.8.8.8 10.0.0.1", false},    {"lan.example.cn", false},
        {"localhost.example.cn", false}, {"", false},
        // The client's connect: the host ends at the first ':' or blank,
        // and inet_addr reads every form of it.
        {"10.0.1", true},             {"0x0a.0.0.1", true},           {"10.0.0.1:", true},
        {"10.0.0.1:port", true},      {"10.0.0.1 27015", true},       {"127.1", true},
        {"0x7f000001", true},         {"0300.0250.1.5", true},        {"\"10.0.0.1:27015\"", true},
    };
    // Every case is judged by isOwnNetworkAddress alone, so the exemption cannot depend on which
    // file or command held the address.
    for (const auto& [address, own] : cases) EXPECT_EQ(isOwnNetworkAddress(address), own) << address;
}

// The game's exec: no extension added, the mod folders in its order, and
// what it refuses refused here too.
TEST(HealthRules, ExecNamesResolveAsTheGameResolvesThem) {
    // The three mod folders in the order exec searches them: cstrike_schinese, then cstrike, then
    // valve.
    const auto in = [](const char* relative) {
        return std::vector<std::string>{std::string("cstrike_schinese\\") + relative, std::string("cstrike\\") + relative,
                                        std::string("valve\\") + relative};
    };
    // Forward slashes become backslashes and empty or "." segments collapse, while the name's case
    // is kept. Names without a .cfg or .rc ending, or with "..", a backslash, a drive, a leading
    // '/' or '~', or nothing at all, resolve to no file.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"vip.cfg", in("vip.cfg")},
        {"VALVE.RC", in("VALVE.RC")},
        {"cfg/more.cfg", in("cfg\\more.cfg")},
        {"cfg//./more.cfg", in("cfg\\more.cfg")},
        {"vip", {}},
        {"vip.txt", {}},
        {"cfg.d/vip", {}},
        {"../vip.cfg", {}},
        {"cfg/../../vip.cfg", {}},
        {"cfg\\vip.cfg", {}},
        {"c:vip.cfg", {}},
        {"/vip.cfg", {}},
        {"~/vip.cfg", {}},
        {"", {}},
    };
    // An empty vector means the name is refused, not that no file was found.
    for (const auto& [name, candidates] : cases) EXPECT_EQ(script::execCandidates(name), candidates) << name;
}

TEST(HealthRules, AScriptNamesTheFilesItExecsAndWhatRunsThem) {
    // This one script covers exec commands run directly, inside quotes, after ';', by a bind, by
    // an alias, and nested inside a bind's alias, plus forms that must be skipped.
    const script::Reader reader(
        "exec a.cfg\n"
        "EXEC \"b.cfg\"; exec A.CFG\n"
        "exec two words.cfg\n"
        "// exec c.cfg\n"
        "echo exec d.cfg\n"
        "bind F5 \"exec e.cfg\"\n"
        "alias vip \"echo x; exec f.cfg\"\n"
        "bind F6 \"alias g exec g.cfg\"\n");
    using By = script::Reader::Exec::By;
    // A.CFG is dropped as a repeat of a.cfg, so names are compared without regard to case. "two
    // words.cfg" has an extra argument, the commented exec is not run, and echo only prints its
    // text.
    const std::vector<std::tuple<std::string, By, std::string>> expected = {
        {"a.cfg", By::Script, ""}, {"b.cfg", By::Script, ""}, {"e.cfg", By::Bind, "F5"}, {"f.cfg", By::Alias, "vip"},
        {"g.cfg", By::Bind, "F6"},
    };
    std::vector<std::tuple<std::string, By, std::string>> found;
    // The results are compared as tuples, so the order of the execs, who runs each, and the key or
    // alias name all matter.
    for (const auto& exec : reader.execs()) found.emplace_back(exec.name, exec.by, exec.key);
    EXPECT_EQ(found, expected);
}

// ---- the command menus ------------------------------------------------------

// As the client reads commandmenu.txt: entries with their prefixes,
// sub-menus, comments. Every case's cleaned file is read back by the same
// reader (expectEverySubsetCleansApart) and must hold only what was kept.
TEST(HealthRules, CommandMenuButtonsThatConnectAndTheirCleaning) {
    // MenuConnect here, for command-menu buttons.
    const auto M = HijackKind::MenuConnect;
    // "say " plus 125 x's takes 129 bytes, so the connect starts past the 127 bytes the client
    // keeps and is never run.
    const std::string longSay = "say " + std::string(125, 'x') + "; connect 1.2.3.4";
    const struct {
        const char* name;
        std::string text;
        std::vector<Expected> hits;
        std::string cleaned;  // with every hit removed
    } cases[] = {
        {"a stock-shaped menu",
         "// Command menu\n\"1\" \"BUY\" {\n\t\"1\" \"PISTOL\" \"buy; menuselect 1\"\n"
         "\tCUSTOM \"2\" \"CHANGE TEAM\" \"!CHANGETEAM\"\n}\nTOGGLE \"3\" \"VOICE\" \"voice_enable\"\n"
         "MAP \"de_dust2\" \"4\" \"MAP INFO\" \"maphelp\"\nTEAM1 \"5\" \"T RADIO\" \"radio1\"\n",
         {}, ""},
        {"a button on its own line", "\"1\" \"AD\" \"connect 1.2.3.4:27015\"\r\n\"2\" \"OK\" \"say hi\"\r\n",
         {{M, "\"1\" \"AD\" \"connect 1.2.3.4:27015\"", "1.2.3.4:27015", "", 1}}, "\"2\" \"OK\" \"say hi\"\r\n"},
        {"a button sharing its line", "\"1\" \"A\" \"say x\" \"2\" \"\xB7\xFE\" \"say hi; connect 2.2.2.2\"\n",
         {{M, "\"2\" \"\xB7\xFE\" \"say hi; connect 2.2.2.2\"", "2.2.2.2", "", 1}}, "\"1\" \"A\" \"say x\" \n"},
        {"a sub-menu of nothing but connects",
         "\"1\" \"OK\" \"say hi\"\r\n\"9\" \"SERVERS\"\r\n{\r\n\t\"1\" \"A\" \"connect 1.1.1.1\"\r\n\t\"2\" \"B\" \"retry\"\r\n}\r\n",
         {{M, "\"9\" \"SERVERS\"\r\n{\r\n\t\"1\" \"A\" \"connect 1.1.1.1\"\r\n\t\"2\" \"B\" \"retry\"\r\n}", "1.1.1.1", "", 2}},
         "\"1\" \"OK\" \"say hi\"\r\n"},
        {"a sub-menu with a button of the player's", "\"9\" \"S\" {\n\"1\" \"A\" \"connect 1.1.1.1\"\n\"2\" \"B\" \"say hi\"\n}\n",
         {{M, "\"1\" \"A\" \"connect 1.1.1.1\"", "1.1.1.1", "", 2}}, "\"9\" \"S\" {\n\"2\" \"B\" \"say hi\"\n}\n"},
        {"prefixed buttons: a map's and a team's run, a toggle's and a custom one's do not",
         "MAP de_dust \"1\" \"AD\" \"connect 3.3.3.3\"\nTEAM2 \"2\" \"AD\" \"connect 4.4.4.4\"\n"
         "TOGGLE \"3\" \"x\" \"connect 5.5.5.5\"\nCUSTOM \"4\" \"x\" \"connect 6.6.6.6\"\n",
         {{M, "MAP de_dust \"1\" \"AD\" \"connect 3.3.3.3\"", "3.3.3.3", "", 1},
          {M, "TEAM2 \"2\" \"AD\" \"connect 4.4.4.4\"", "4.4.4.4", "", 2}},
         "TOGGLE \"3\" \"x\" \"connect 5.5.5.5\"\nCUSTOM \"4\" \"x\" \"connect 6.6.6.6\"\n"},
        {"a button in a comment", "// \"1\" \"AD\" \"connect 1.2.3.4\"\n", {}, ""},
        {"after the top level's closing brace the client reads nothing", "}\n\"1\" \"AD\" \"connect 1.2.3.4\"\n", {}, ""},
        {"an unclosed sub-menu loses its buttons one by one", "\"1\" \"S\" {\n\"1\" \"AD\" \"connect 1.2.3.4\"\n",
         {{M, "\"1\" \"AD\" \"connect 1.2.3.4\"", "1.2.3.4", "", 2}}, "\"1\" \"S\" {\n"},
        {"a command past the 127 bytes the client keeps", "\"1\" \"x\" \"" + longSay + "\"\n", {}, ""},
        {"a last line without its line end", "\"2\" \"OK\" \"say hi\"\n\"1\" \"AD\" \"connect 1.2.3.4\"",
         {{M, "\"1\" \"AD\" \"connect 1.2.3.4\"", "1.2.3.4", "", 2}}, "\"2\" \"OK\" \"say hi\"\n"},
        // A "retry" names no server: the player's own button to rejoin.
        {"a retry button", "\"1\" \"OK\" \"say hi\"\n\"2\" \"\xB6\xCF\xBF\xAA\" \"retry\"\n", {}, ""},
        {"a sub-menu of retries", "\"9\" \"S\" {\n\"1\" \"A\" \"retry\"\n\"2\" \"B\" \"disconnect; retry\"\n}\n", {}, ""},
        {"a retry beside an ad in one sub-menu of its own",
         "\"1\" \"R\" \"retry\"\n\"9\" \"S\" {\n\"1\" \"B\" \"retry\"\n\"2\" \"A\" \"connect 1.1.1.1\"\n}\n",
         {{M, "\"9\" \"S\" {\n\"1\" \"B\" \"retry\"\n\"2\" \"A\" \"connect 1.1.1.1\"\n}", "1.1.1.1", "", 2}},
         "\"1\" \"R\" \"retry\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytesOf(c.text);
        const std::vector<Hit> hits = findHits(FileFormat::CommandMenu, file);
        expectHits(hits, c.hits);
        // A case with no hits leaves its cleaned field empty, so the unchanged text itself is
        // expected back.
        EXPECT_EQ(textOf(withoutHits(file, hits)), c.hits.empty() ? c.text : c.cleaned);
        expectEverySubsetCleansApart(FileFormat::CommandMenu, file, hits);
    }
}

// ---- KeyValues files --------------------------------------------------------

const auto M = HijackKind::MenuConnect;
// Short names for the KeyValues kinds. The MenuConnect shorthand M is declared in the unnumbered
// line just above.
const auto F = HijackKind::Favourite;
const auto R = HijackKind::MasterServer;
const auto O = HijackKind::OldMasterServers;

// Like ScriptCase, but with a format for each case. The cleaned text removes only the cleanable
// hits, so master lists come back unchanged.
struct KeyValuesCase {
    const char* name;
    FileFormat format;
    std::string text;
    std::vector<Expected> hits;
    std::string cleaned;  // with every cleanable hit removed
};

// Erases the first occurrence of part. The text is returned unchanged if part is absent.
std::string without(std::string text, std::string_view part) {
    const std::size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
    return text;
}

// As the game ships it: the publisher's masters by name.
const std::string kStockMasterList =
    "\"MasterServers\"\r\n{\r\n\t\"hl1\"\r\n\t{\r\n"
    "\t\t\"0\"\r\n\t\t{\r\n\t\t\t\"addr\"\t\t\"hlmaster.valvesoftware.com:27010\"\r\n\t\t}\r\n"
    "\t\t\"1\"\r\n\t\t{\r\n\t\t\t\"addr\"\t\t\"HL1MASTER.steampowered.com:27010\"\r\n\t\t}\r\n"
    "\t}\r\n}\r\n";
// Writes one "hl1" block, numbering entries from "0". Three addresses give keys "0", "1" and "2".
std::string masterList(std::initializer_list<const char*> addresses) {
    std::string list = "\"MasterServers\"\n{\n\t\"hl1\"\n\t{\n";
    // The counter makes each entry's key its index.
    int n = 0;
    for (const char* address : addresses)
        list += "\t\t\"" + std::to_string(n++) + "\"\n\t\t{\n\t\t\t\"addr\" \"" + address + "\"\n\t\t}\n";
    return list + "\t}\n}\n";
}
// A build's list whose hit names only the first three entries. The game's current master host, the
// fourth entry, is left out of the target.
const std::string kCommunityMasterList =
    masterList({"ms.cs16.net:27010", "ms2.cs16.net:27010", "69.28.151.162:27010", "hl1master.steampowered.com:27010"});
// The older builds' masters. The hit lists the first four, and the fifth, the game's current host,
// stays out.
const std::string kOldMasterList = masterList({"207.173.177.11:27010", "69.28.151.162:27010", "72.165.61.190:27010",
                                               "HLMASTER1.hlauth.net:27010", "hl1master.steampowered.com:27010"});
// A host that begins with the game's master name but ends in another domain. It must be reported,
// not taken for the game's own.
const std::string kLookalikeMasterList =
    "\"MasterServers\"\n{\n\t\"hl1\"\n\t{\n\t\t\"0\"\n\t\t{\n"
    "\t\t\t\"addr\"\t\t\"hlmaster.valvesoftware.com.example.cn:27010\"\n\t\t}\n\t}\n}\n";

// Each case gives the format, the text, the exact hits and the text left after removing the
// cleanable ones. A hit's line is the line of the item's key for menus and favourites, and the
// line of the first reported address for master lists.
std::vector<KeyValuesCase> keyValuesCases() {
    const std::string menu = attackedGameMenu();
    // The attacked menu without the ad item and the odd item. The harmless item stays, since its
    // command only says text.
    const std::string stockPlusHarmless = without(without(menu, kAdItem), kOddItem);
    const std::string ourList(kMasterServerList);
    // A menu written on few lines: an item sharing its lines goes alone,
    // the spaces around it stay.
    const std::string compact =
        "GameMenu { \"1\" { \"command\" \"engine connect 1.2.3.4\" } 2 { label Quit command Quit } }";
    // Bare tokens, #base and [$WIN32] conditions. The ad item goes whole, along with the condition
    // after its closing brace.
    const std::string bare =
        "#base \"gamemenu_base.res\"\n"
        "GameMenu [$WIN32]\n"
        "{\n"
        "\t1 [$WIN32]\n"
        "\t{\n"
        "\t\tlabel \"#GameUI_GameMenu_ResumeGame\"\n"
        "\t\tcommand ResumeGame [$WIN32]\n"
        "\t}\n"
        "\t2\n"
        "\t{\n"
        "\t\tlabel ad\n"
        "\t\tCommand \"connect 1.2.3.4\"\n"
        "\t} [$WIN32]\n"
        "}\n";
    return {
        {"stock menu", FileFormat::Menu, std::string(kStockGameMenu), {}, std::string(kStockGameMenu)},
        {"attacked menu", FileFormat::Menu, menu,
         {{M, "\"command\" \"engine connect 1.2.3.4:27015\"", "1.2.3.4:27015", "", 3},
          {M, "\"command\" \"engine connect 5.6.7.8\"", "5.6.7.8", "", 54}},
         stockPlusHarmless},
        {"menu on one line", FileFormat::Menu, compact,
         {{M, "\"command\" \"engine connect 1.2.3.4\"", "1.2.3.4", "", 1}},
         "GameMenu {  2 { label Quit command Quit } }"},
        {"bare tokens and conditions", FileFormat::Menu, bare,
         {{M, "Command \"connect 1.2.3.4\"", "1.2.3.4", "", 9}},
         without(bare, "\t2\n\t{\n\t\tlabel ad\n\t\tCommand \"connect 1.2.3.4\"\n\t} [$WIN32]\n")},
        {"menu item in a comment", FileFormat::Menu,
         "\"GameMenu\"\n{\n// \"0\" { \"command\" \"engine connect 1.2.3.4\" }\n}\n", {},
         "\"GameMenu\"\n{\n// \"0\" { \"command\" \"engine connect 1.2.3.4\" }\n}\n"},
        {"menu item to the player's LAN server", FileFormat::Menu,
         "GameMenu { 1 { command \"engine connect 192.168.1.20:27015\" } }", {},
         "GameMenu { 1 { command \"engine connect 192.168.1.20:27015\" } }"},
        {"unclosed menu", FileFormat::Menu, menu.substr(0, menu.size() - 3), {}, menu.substr(0, menu.size() - 3)},
        // A retry names no server: it rejoins the one the player was just on.
        {"menu item that retries", FileFormat::Menu, "GameMenu { 1 { command \"engine retry\" } }", {},
         "GameMenu { 1 { command \"engine retry\" } }"},

        {"our master list", FileFormat::MasterList, ourList, {}, ourList},
        {"the game's own master list", FileFormat::MasterList, kStockMasterList, {}, kStockMasterList},
        {"a lookalike of the game's masters", FileFormat::MasterList, kLookalikeMasterList,
         {{R, "hlmaster.valvesoftware.com.example.cn:27010", "hlmaster.valvesoftware.com.example.cn:27010", "", 7}},
         kLookalikeMasterList},
        {"a host that only ends like the game's master", FileFormat::MasterList,
         "\"MasterServers\"\n{\n\t\"hl1\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"addr\" \"evilsteampowered.com:27010\"\n\t\t}\n\t}\n}\n",
         {{R, "evilsteampowered.com:27010", "evilsteampowered.com:27010", "", 7}},
         "\"MasterServers\"\n{\n\t\"hl1\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"addr\" \"evilsteampowered.com:27010\"\n\t\t}\n\t}\n}\n"},
        // One row for the whole list, where each master was a row of its own.
        {"rogue masters", FileFormat::MasterList, std::string(kRogueMasterList),
         {{R, "66.66.66.66:27010, master.example.cn:27011", "66.66.66.66:27010, master.example.cn:27011", "", 11}},
         std::string(kRogueMasterList)},
        {"a community's masters as a build ships them", FileFormat::MasterList, kCommunityMasterList,
         {{R, "ms.cs16.net:27010, ms2.cs16.net:27010, 69.28.151.162:27010",
           "ms.cs16.net:27010, ms2.cs16.net:27010, 69.28.151.162:27010", "", 7}},
         kCommunityMasterList},
        // The publisher's masters of the older builds by address, and the
        // host they named: the game's own, no longer answering.
        {"the game's old masters", FileFormat::MasterList, kOldMasterList,
         {{O, "207.173.177.11:27010, 69.28.151.162:27010, 72.165.61.190:27010, HLMASTER1.hlauth.net:27010",
           "207.173.177.11:27010, 69.28.151.162:27010, 72.165.61.190:27010, HLMASTER1.hlauth.net:27010", "", 7}},
         kOldMasterList},

        {"stock server browser", FileFormat::ServerBrowser, std::string(kStockServerBrowser), {},
         std::string(kStockServerBrowser)},
        {"favourites", FileFormat::ServerBrowser, std::string(kFavourites),
         {{F, "\"address\"\t\t\"1.2.3.4:27015\"", "1.2.3.4:27015", "", 7},
          {F, "\"address\"\t\t\"5.6.7.8:27015\"", "5.6.7.8:27015", "", 13}},
         "\"Filters\"\n{\n\t\"game\"\t\t\"cstrike\"\n}\n\"Favorites\"\n{\n}\n"
         "\"History\"\n{\n\t\"0\"\n\t{\n\t\t\"address\"\t\t\"1.2.3.4:27015\"\n\t}\n}"},
        {"a favourite closed on its parent's line", FileFormat::ServerBrowser,
         std::string(kFavouriteClosedWithItsParent),
         {{F, "\"address\"\t\t\"1.2.3.4:27015\"", "1.2.3.4:27015", "", 5}},
         "\"Filters\"\n{\n\t\"Favorites\"\n\t{\n\t\t }\n}\n"},
        {"favourites inside a root, one without an address", FileFormat::ServerBrowser,
         "ServerBrowser\r\n{\r\n  favorites\r\n  {\r\n    0 { name x }\r\n  }\r\n}\r\n", {{F, "0", "", "", 5}},
         "ServerBrowser\r\n{\r\n  favorites\r\n  {\r\n  }\r\n}\r\n"},
    };
}

// The same checks as the console-script test, except that only cleanable hits are removed.
// Master-list hits are reported but left in the file.
TEST(HealthRules, KeyValuesHitsAndTheirCleaningAreByteExact) {
    for (const KeyValuesCase& c : keyValuesCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = bytesOf(c.text);
        const std::vector<Hit> hits = findHits(c.format, file);
        expectHits(hits, c.hits);
        // Cleaning with the listed-only hits filtered out must match the expected text, which for
        // master lists is the input itself.
        EXPECT_EQ(textOf(withoutHits(file, cleanableOf(hits))), c.cleaned);
        expectEverySubsetCleansApart(c.format, file, hits);
    }
}

// parse keeps, for each item, its byte range, its line and any trailing condition, and it is not
// fooled by a GBK trail byte that equals '}'.
TEST(HealthRules, KeyValuesItemsKeepTheirOffsetsLinesAndConditions) {
    const std::string text = "#base \"x.res\"\r\n\"a\" [$WIN32] {\r\n  b \"" HALVORN_GBK_BRACE_TRAIL
                             "\" [$X360] // c\r\n  \"d\"\r\n  {\r\n  }\r\n}";
    // Returns no value for a malformed text. Here it must succeed.
    const auto items = keyvalues::parse(text);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    const keyvalues::Item& base = (*items)[0];
    EXPECT_EQ(base.key, "#base");
    EXPECT_EQ(base.value, "x.res");
    const keyvalues::Item& a = (*items)[1];
    EXPECT_TRUE(a.block);
    EXPECT_EQ(a.line, 2);
    // A block item's range runs from its key through its closing brace, which here is the last
    // byte of the text.
    EXPECT_EQ(text.substr(a.begin, a.end - a.begin), text.substr(text.find("\"a\"")));
    ASSERT_EQ(a.children.size(), 2u);
    const keyvalues::Item& b = a.children[0];
    // The '}' byte inside the quoted value is read as part of the string, not as the end of the
    // block.
    EXPECT_EQ(b.value, HALVORN_GBK_BRACE_TRAIL);
    // The range takes in the trailing [$X360] condition but not the comment after it.
    EXPECT_EQ(text.substr(b.begin, b.end - b.begin), "b \"" HALVORN_GBK_BRACE_TRAIL "\" [$X360]");
    EXPECT_EQ(b.line, 3);
    EXPECT_EQ(a.children[1].line, 4);
    EXPECT_TRUE(a.children[1].children.empty());
    // find looks up a key without regard to case and returns a pointer into the children.
    EXPECT_EQ(keyvalues::find(a.children, "D"), &a.children[1]);
}

// Unbalanced braces or quotes, a key with no value, a block with no key, and a key left with no
// value inside a block are all refused, not half-read.
TEST(HealthRules, KeyValuesThatAreNotWellFormedAreRefused) {
    const std::string deep = std::string(40, '{');
    const char* cases[] = {
        "\"a\" { \"b\" \"c\"",  // unclosed block
        "\"a\" \"b",            // unclosed quote
        "}",                    // stray brace
        "\"a\" { } }",
        "\"a\"",                // a key without a value
        "\"a\" { \"b\" }",
        "{ }",                  // a block without a key
    };
    for (const char* text : cases) EXPECT_FALSE(keyvalues::parse(text)) << text;
    // Forty keyed blocks, one inside another, each properly closed. The text is well-formed, so
    // only the nesting depth can make parse refuse it.
    std::string nested;
    for (int i = 0; i < 40; ++i) nested += "a {";
    nested += std::string(40, '}');
    EXPECT_FALSE(keyvalues::parse(nested)) << "nesting beyond any real file";
}

// Any prefix of any fixture, read as any format: no crash, and hits that
// keep their promises (under the address sanitizer in the native build).
TEST(HealthRules, TruncatedFilesGiveSafeHitsInEveryFormat) {
    // Texts that stress each format, including the command menu's prefixed buttons and a sub-menu
    // left open.
    std::vector<std::string> texts = {kGameConfig + "bind F1 \"connect 1.2.3.4\"; retry", attackedGameMenu(),
                                      std::string(kFavourites), std::string(kRogueMasterList),
                                      "\"1\" \"S\" {\n\t\"1\" \"A\" \"connect 1.1.1.1\"\n\t\"2\" \"B\" \"retry\"\n}\n"
                                      "MAP x \"2\" \"C\" \"connect 2.2.2.2\" CUSTOM \"3\" \"D\" \"!X\" {\n}\n"};
    for (const std::string& text : texts) {
        // Every prefix of a text under 200 bytes is tried. Longer texts are tried every 7 bytes,
        // so the whole attacked menu is still covered without testing each length.
        for (std::size_t size = 0; size <= text.size(); size += text.size() < 200 ? 1 : 7) {
            const Bytes file = bytesOf(std::string_view(text).substr(0, size));
            // Each prefix is read as every scanned format, whether or not it matches, to show that
            // no reader misbehaves on foreign input.
            for (FileFormat format : {FileFormat::Config, FileFormat::Menu, FileFormat::MasterList,
                                      FileFormat::ServerBrowser, FileFormat::CommandMenu}) {
                const std::vector<Hit> hits = findHits(format, file);
                for (std::size_t i = 0; i < hits.size(); ++i) {
                    ASSERT_LE(hits[i].begin, hits[i].end);
                    ASSERT_LE(hits[i].end, file.size());
                    if (i > 0) {
                        ASSERT_LE(hits[i - 1].end, hits[i].begin);
                    }
                }
                // Removing the hits from a truncated file can only shrink it.
                EXPECT_LE(withoutHits(file, hits).size(), file.size());
            }
        }
    }
}

}  // namespace
}  // namespace halvorn::health
