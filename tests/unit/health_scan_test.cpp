// The health check's scan over a fake game folder, and the report a player
// pastes into a forum.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "fake_platform.h"
#include "model/texts.h"
#include "repair/health_check/health_check.h"
#include "repair/health_check/health_window.h"

namespace halvorn::health {
namespace {

using testing::FakePlatform;

// Reads GBK as the Chinese system does, for the few characters the fixtures
// use, so a test can tell converted text from raw bytes.
class GbkPlatform : public FakePlatform {
public:
    // Lets the base class turn the bytes into text first, then swaps the GBK byte pairs the
    // fixtures use for their UTF-8 characters. A finding whose content shows those characters
    // therefore proves the scan passed the file's bytes through this method rather than copying
    // them raw.
    std::string bytesToText(const Bytes& bytes) override {
        std::string text = FakePlatform::bytesToText(bytes);
        replaceAll(text, "\xB7\xB4\xBF\xD6", "反恐");
        replaceAll(text, "\xB7\xFE", "服");
        return text;
    }

private:
    // Each search resumes just past the inserted text (at + to.size()). A replacement that
    // contains its own pattern is then never rescanned, so the loop always moves forward and ends.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
};

// Given without a trailing backslash, so each put lambda joins relative paths to it with exactly
// one "\\".
const std::string kGame = "D:\\CS16";

const std::string kMenu =
    "\"GameMenu\"\r\n"
    "{\r\n"
    "\t\"1\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_ResumeGame\"\r\n"
    "\t\t\"command\" \"ResumeGame\"\r\n"
    "\t}\r\n"
    "\t\"2\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"\xB7\xFE\"\r\n"
    "\t\t\"command\" \"engine connect 6.6.6.6:27015\"\r\n"
    "\t}\r\n"
    "}\r\n";

const std::string kBrowser =
    "\"Filters\"\n{\n\t\"Favorites\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"name\" \"x\"\n"
    "\t\t\t\"address\" \"7.7.7.7:27015\"\n\t\t}\n\t}\n}\n";

const std::string kForeignMaster =
    "\"MasterServers\"\n{\n\t\"hl1\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"addr\" \"8.8.8.8:27010\"\n\t\t}\n\t}\n}\n";

// One row per finding, in the order the scan must report them. An empty content skips that check.
// target and key are not compared to the finding directly; they are fed back into explanation() to
// build the expected text.
struct Expected {
    std::string file;
    bool virtualStoreCopy;
    HijackKind kind;
    int line;
    std::string content;
    std::string target, key;  // as the explanation is given them, UTF-8
    bool ticked, cleanable;
};

// The size is asserted first, so the indexed loop below never reads past either vector.
void expectFindings(const Scan& scan, const std::vector<Expected>& expected) {
    ASSERT_EQ(scan.findings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Finding& f = scan.findings[i];
        const Expected& e = expected[i];
        // Names the file and index in any failure message, since many rows share the same kind.
        SCOPED_TRACE(e.file + " #" + std::to_string(i));
        EXPECT_EQ(f.file, e.file);
        EXPECT_EQ(f.virtualStoreCopy, e.virtualStoreCopy);
        EXPECT_TRUE(f.kind == e.kind);
        EXPECT_EQ(f.line, e.line);
        if (!e.content.empty()) {
            EXPECT_EQ(f.content, e.content);
        }
        // Compares against the text explanation() builds from the same arguments and whatever
        // runTimeOf gives for the file. A wording change in the texts keeps passing, but a wrong
        // target, key or kind does not.
        EXPECT_EQ(f.explanation, explanation(e.kind, e.target, e.key, runTimeOf(e.file)));
        EXPECT_EQ(f.tickedByDefault, e.ticked);
        EXPECT_EQ(f.cleanable, e.cleanable);
    }
}

// One file for each kind of hijack, next to decoys that must not be reported: a config with no
// connect, a .txt beside a .cfg, a ".asix", and the stock codec names.
TEST(HealthScan, FindsEveryKindOfHijackAndNamesItForAPlayer) {
    GbkPlatform disk;
    auto put = [&](const std::string& relative, const std::string& content) {
        disk.files[kGame + "\\" + relative] = FakePlatform::bytes(content);
    };
    put("cstrike.exe", "MZ");
    put("cstrike\\autoexec.cfg", "echo hi\r\nconnect 1.2.3.4:27015\r\n");
    // Holds no connect at all, so it yields no row, even with GBK bytes in a quoted name.
    put("cstrike\\config.cfg", "unbindall\r\nbind \"w\" \"+forward\"\r\nname \"\xB7\xB4\xBF\xD6\"\r\n");
    put("cstrike\\hw\\opengl.cfg", "gl_vsync 0\nconnect 2.3.4.5\n");
    // Sits in the same folder as opengl.cfg but is not reported, so only some file types in hw are
    // searched.
    put("cstrike\\hw\\notes.txt", "connect 9.9.9.9\n");
    // The game takes GBK bytes for blanks: a name in Chinese needs its quotes.
    put("cstrike_schinese\\userconfig.cfg", "alias \"\xB7\xB4\xBF\xD6\" \"connect 5.5.5.5\"\n");
    put("valve\\resource\\GameMenu.res", kMenu);
    put("platform\\config\\MasterServers.vdf", kForeignMaster);
    put("platform\\config\\ServerBrowser.vdf", kBrowser);
    put("cstrike_schinese\\listenserver.cfg", "connect 3.3.3.3\n");
    put("cstrike\\commandmenu.txt", "\"1\" \"Buy\" \"buy\"\n\"2\" \"\xB7\xFE\" \"connect 4.4.4.4\"\n");
    // Built with an explicit length of 4 because the literal's embedded NUL bytes would otherwise
    // end the string after "MZ".
    put("hook.asi", std::string("MZ\0\0", 4));
    put("readme.asix", "not a module");
    // The game's own sound codecs, in any case, are no suspects; a name
    // that only looks like theirs is.
    for (const char* stock : {"Mp3dec.asi", "Mssv12.asi", "mssv24.ASI", "Mssv29.asi"}) put(stock, "MZ");
    put("mssad.asi", "MZ");
    put("opengl32.dll", "MZ");
    // Copied before the scan, so the map can later be compared whole to show that nothing was
    // written or removed.
    const auto before = disk.files;

    const Scan scan = scanGameFolder(disk, kGame);

    EXPECT_EQ(scan.gameFolder, kGame);
    // Expected rows do not follow the order of the put calls. cstrike_schinese files fall between
    // cstrike\hw and valve, and commandmenu.txt comes after platform\config, so the scan visits
    // files in its own fixed order. Connect lines are ticked and cleanable. The favourite is
    // cleanable but unticked. The master list and the modules are neither.
    expectFindings(scan, {
        {"cstrike\\autoexec.cfg", false, HijackKind::StartupConnect, 2, "connect 1.2.3.4:27015", "1.2.3.4:27015", "", true, true},
        {"cstrike\\hw\\opengl.cfg", false, HijackKind::StartupConnect, 2, "connect 2.3.4.5", "2.3.4.5", "", true, true},
        {"cstrike_schinese\\userconfig.cfg", false, HijackKind::AliasConnect, 1, "alias \"反恐\" \"connect 5.5.5.5\"", "5.5.5.5", "反恐", true, true},
        {"cstrike_schinese\\listenserver.cfg", false, HijackKind::StartupConnect, 1, "connect 3.3.3.3", "3.3.3.3", "", true, true},
        {"valve\\resource\\GameMenu.res", false, HijackKind::MenuConnect, 8, "", "6.6.6.6:27015", "", true, true},
        {"platform\\config\\MasterServers.vdf", false, HijackKind::MasterServer, 7, "", "8.8.8.8:27010", "", false, false},
        {"platform\\config\\ServerBrowser.vdf", false, HijackKind::Favourite, 5, "", "7.7.7.7:27015", "", false, true},
        {"cstrike\\commandmenu.txt", false, HijackKind::MenuConnect, 2, "\"2\" \"服\" \"connect 4.4.4.4\"", "4.4.4.4", "", true, true},
        {"hook.asi", false, HijackKind::LoaderModule, 0, "hook.asi", "", "", false, false},
        {"mssad.asi", false, HijackKind::LoaderModule, 0, "mssad.asi", "", "", false, false},
        {"opengl32.dll", false, HijackKind::LoaderModule, 0, "opengl32.dll", "", "", false, false},
    });
    // Without a VirtualStore copy, path is always the game folder joined to the relative file
    // name.
    for (const Finding& f : scan.findings) EXPECT_EQ(f.path, kGame + "\\" + f.file);

    // The bytes of each file with something to clean are kept as read; the
    // master list and the module have nothing to clean.
    std::vector<std::string> kept;
    // scan.files lists only the files whose findings can be cleaned, in finding order, with their
    // bytes as read. before.at() throws for a path that was never on the disk, which would also
    // fail the test.
    for (const ScannedFile& file : scan.files) {
        kept.push_back(file.path);
        EXPECT_EQ(file.content, before.at(file.path)) << file.path;
    }
    EXPECT_EQ(kept, (std::vector<std::string>{kGame + "\\cstrike\\autoexec.cfg", kGame + "\\cstrike\\hw\\opengl.cfg",
                                              kGame + "\\cstrike_schinese\\userconfig.cfg",
                                              kGame + "\\cstrike_schinese\\listenserver.cfg",
                                              kGame + "\\valve\\resource\\GameMenu.res",
                                              kGame + "\\platform\\config\\ServerBrowser.vdf",
                                              kGame + "\\cstrike\\commandmenu.txt"}));

    // Map equality covers both changed content and added or deleted files.
    EXPECT_EQ(disk.files, before) << "a scan changes nothing";
    // rfind(prefix, 0) == 0 is a prefix test: every logged step must be a read.
    for (const std::string& step : disk.log) EXPECT_EQ(step.rfind("read ", 0), 0u) << step;
    // Modules are judged without any logged step naming a .asi file.
    for (const std::string& step : disk.log)
        EXPECT_EQ(step.find(".asi"), std::string::npos) << "a module is never read: " << step;
}

// What the scan could not look into is a row with the system's reason and
// the advice there is, never silence and never something to tick; once it
// can be read, its hijacks are found as usual.
TEST(HealthScan, WhatCannotBeCheckedIsARowWithItsReason) {
    // Three failures and one oversized file. Each must become its own Unchecked row.
    FakePlatform disk;
    auto put = [&](const std::string& relative, const std::string& content) {
        disk.files[kGame + "\\" + relative] = FakePlatform::bytes(content);
    };
    put("cstrike\\autoexec.cfg", "connect 1.2.3.4\n");
    put("cstrike\\config.cfg", "connect 1.2.3.4\n");
    // 4,194,305 bytes, one past 4 MiB, is reported as too large instead of being searched.
    disk.files[kGame + "\\cstrike\\valve.rc"] = Bytes((4u << 20) + 1, 'x');
    put("cstrike\\hw\\opengl.cfg", "connect 1.2.3.4\n");
    // The reasons are the system's message texts. 32 and 5 are the Windows codes for a sharing
    // violation and for access denied, and the expected advice below is paired with those codes.
    const std::string held = "另一个程序正在使用此文件，进程无法访问。", denied = "拒绝访问。";
    disk.failingReads[kGame + "\\cstrike\\autoexec.cfg"] = FileResult::failure(held, 32);
    disk.failingReads[kGame + "\\cstrike\\config.cfg"] = FileResult::failure(denied, 5);
    disk.failingListings[kGame + "\\cstrike\\hw"] = FileResult::failure(denied, 5);

    // Rows come in scan order, not failure order: valve.rc falls between autoexec.cfg and
    // config.cfg, and the unlistable folder comes last. Each explanation is the system message, a
    // space, then the advice for its code. The size row has no system message, only its own
    // reason.
    const struct {
        const char *file, *content;
        std::string explanation;
    } expected[] = {
        {"cstrike\\autoexec.cfg", "无法读取", held + " " + text::adviceSharingViolation},
        {"cstrike\\valve.rc", "文件过大，未检查", text::tooLargeReason},
        {"cstrike\\config.cfg", "无法读取", denied + " " + text::adviceAccessDenied},
        {"cstrike\\hw", "无法列出文件夹内容", denied + " " + text::adviceAccessDenied},
    };
    const Scan scan = scanGameFolder(disk, kGame);
    ASSERT_EQ(scan.findings.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Finding& f = scan.findings[i];
        SCOPED_TRACE(expected[i].file);
        EXPECT_TRUE(f.kind == HijackKind::Unchecked);
        EXPECT_EQ(f.file, expected[i].file);
        EXPECT_EQ(f.content, expected[i].content);
        EXPECT_EQ(f.explanation, expected[i].explanation);
        EXPECT_FALSE(f.cleanable) << "a file over the read limit or unread is never cleanable";
        EXPECT_FALSE(f.tickedByDefault);
        // An empty span: the row marks nothing in the file to replace.
        EXPECT_EQ(f.hit.begin, f.hit.end);
    }
    // Empty because no row here is cleanable.
    EXPECT_TRUE(scan.files.empty());

    // With reads and listings allowed again, the same disk is scanned a second time.
    disk.failingReads.clear();
    disk.failingListings.clear();
    const Scan later = scanGameFolder(disk, kGame);
    ASSERT_EQ(later.findings.size(), 4u);
    // Index 1 stays valve.rc, which is still too large, so only rows 0, 2 and 3 turn into connect
    // findings.
    for (std::size_t i : {0, 2, 3}) EXPECT_TRUE(later.findings[i].kind == HijackKind::StartupConnect) << i;
}

TEST(HealthScan, AGameUnderProgramFilesIsReadWhereWindowsKeepsItsCopies) {
    FakePlatform disk;
    const std::string game = "C:\\Program Files (x86)\\反恐精英";
    // Each root entry pairs the two Program Files folders with the local app-data folder. A game
    // under either Program Files folder is then looked up under that folder's VirtualStore, with
    // the drive dropped: "C:\\Program Files (x86)\\…" becomes "…\\Local\\VirtualStore\\Program
    // Files (x86)\\…".
    disk.roots = {{"C:\\Program Files", "C:\\Program Files (x86)"}, "C:\\Users\\p\\AppData\\Local"};
    const std::string store = "C:\\Users\\p\\AppData\\Local\\VirtualStore\\Program Files (x86)\\反恐精英";
    disk.files[game + "\\cstrike\\userconfig.cfg"] = FakePlatform::bytes("sensitivity 2\r\n");
    disk.files[store + "\\cstrike\\userconfig.cfg"] =
        FakePlatform::bytes("sensitivity 2\r\nbind F1 \"connect 1.2.3.4:27015\"\r\n");
    // Only the copy exists: the game wrote it after it was installed.
    disk.files[store + "\\cstrike\\hw\\d3d.cfg"] = FakePlatform::bytes("connect 2.2.2.2\r\n");
    disk.files[game + "\\cstrike\\autoexec.cfg"] = FakePlatform::bytes("connect 3.3.3.3\r\n");

    // Passed with a trailing backslash, yet the paths below still have a single separator, so the
    // scan drops it.
    const Scan scan = scanGameFolder(disk, game + "\\");

    expectFindings(scan, {
        {"cstrike\\autoexec.cfg", false, HijackKind::StartupConnect, 1, "connect 3.3.3.3", "3.3.3.3", "", true, true},
        {"cstrike\\userconfig.cfg", true, HijackKind::BindConnect, 2, "bind F1 \"connect 1.2.3.4:27015\"", "1.2.3.4:27015", "F1", true, true},
        {"cstrike\\hw\\d3d.cfg", true, HijackKind::StartupConnect, 1, "connect 2.2.2.2", "2.2.2.2", "", true, true},
    });
    EXPECT_EQ(scan.findings[0].path, game + "\\cstrike\\autoexec.cfg");
    EXPECT_EQ(scan.findings[1].path, store + "\\cstrike\\userconfig.cfg");
    EXPECT_EQ(scan.findings[2].path, store + "\\cstrike\\hw\\d3d.cfg");
}

// The game runs by exec what a script names: the first mod folder that
// holds it, each file once, never outside the game folder, and never a name
// without ".cfg" or ".rc".
TEST(HealthScan, FollowsExecAsTheGameRunsItAndNamesTheFileThatRanIt) {
    FakePlatform disk;
    auto put = [&](const std::string& relative, const std::string& content) {
        disk.files[kGame + "\\" + relative] = FakePlatform::bytes(content);
    };
    // The script execs, in order: a name found only by searching the mod folders, a path with a
    // forward slash, a file the scan already visits on its own, a path that climbs out of cstrike,
    // a name with no extension, and a key bound to run an exec.
    put("cstrike\\autoexec.cfg",
        "exec vip.cfg\r\nexec cfg/more.cfg\r\nexec userconfig.cfg\r\nexec ../evil.cfg\r\nexec bare\r\n"
        "bind F5 \"exec keys.cfg\"\r\n");
    put("cstrike\\userconfig.cfg", "connect 4.4.4.4\n");
    put("cstrike_schinese\\vip.cfg", "connect 1.1.1.1\n");
    // Never read, because cstrike_schinese\vip.cfg is found first and the search stops there.
    put("cstrike\\vip.cfg", "connect 9.9.9.9\n");  // the game opens cstrike_schinese's first
    // Execs vip.cfg a second time and then loop.cfg, which execs this file back. The loop must end
    // after one read of each.
    put("cstrike\\cfg\\more.cfg", "exec vip.cfg\nexec loop.cfg\nconnect 3.3.3.3\n");
    put("cstrike\\loop.cfg", "exec cfg/more.cfg\n");
    put("valve\\keys.cfg", "connect 2.2.2.2\n");
    // At the game folder's root, reached only by "../". The read checks below show it is never
    // opened.
    put("evil.cfg", "connect 6.6.6.6\n");
    put("cstrike\\bare", "connect 7.7.7.7\n");
    // Not opened for "exec bare" either, so no extension is appended to a bare name.
    put("cstrike\\bare.cfg", "connect 8.8.8.8\n");

    const Scan scan = scanGameFolder(disk, kGame);

    const struct {
        const char *file, *content, *explanation, *ranBy;
    } expected[] = {
        {"cstrike\\userconfig.cfg", "connect 4.4.4.4", "游戏启动时自动连接 4.4.4.4", ""},
        {"cstrike_schinese\\vip.cfg", "connect 1.1.1.1", "游戏启动时自动连接 1.1.1.1（由 cstrike\\autoexec.cfg 执行）",
         "cstrike\\autoexec.cfg"},
        {"cstrike\\cfg\\more.cfg", "connect 3.3.3.3", "游戏启动时自动连接 3.3.3.3（由 cstrike\\autoexec.cfg 执行）",
         "cstrike\\autoexec.cfg"},
        {"valve\\keys.cfg", "connect 2.2.2.2", "按 F5 时连接 2.2.2.2（由 cstrike\\autoexec.cfg 执行）",
         "cstrike\\autoexec.cfg"},
    };
    ASSERT_EQ(scan.findings.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(scan.findings[i].file, expected[i].file);
        EXPECT_EQ(scan.findings[i].content, expected[i].content);
        EXPECT_EQ(scan.findings[i].explanation, expected[i].explanation);
        EXPECT_EQ(scan.findings[i].ranBy, expected[i].ranBy);
        EXPECT_TRUE(scan.findings[i].cleanable);
    }
    // Breadth-first order: every file autoexec.cfg names comes before loop.cfg, which only
    // more.cfg names. userconfig.cfg is absent because it is scanned anyway.
    EXPECT_EQ(scan.reachedByExec, (std::vector<std::string>{"cstrike_schinese\\vip.cfg", "cstrike\\cfg\\more.cfg",
                                                            "valve\\keys.cfg", "cstrike\\loop.cfg"}));
    for (const std::string& step : disk.log) {
        const bool read = step.rfind("read ", 0) == 0;
        EXPECT_FALSE(read && step.find("evil") != std::string::npos) << step;
        EXPECT_FALSE(read && step.find("bare") != std::string::npos) << step;
        EXPECT_FALSE(read && step.find("cstrike\\vip.cfg") != std::string::npos) << step;
    }
    // Exactly one read, despite two execs of this file (from autoexec.cfg and from loop.cfg).
    EXPECT_EQ(std::count(disk.log.begin(), disk.log.end(), "read " + kGame + "\\cstrike\\cfg\\more.cfg"), 1);
}

// A server that writes the alias into userconfig.cfg and the bind into
// config.cfg: the game runs both into one set of aliases, so the key, the
// menu button and the alias are each a finding, and the key gets its
// default back.
TEST(HealthScan, AnAliasInOneFileHijacksWhatRunsItInAnother) {
    FakePlatform disk;
    auto put = [&](const std::string& relative, const std::string& content) {
        disk.files[kGame + "\\" + relative] = FakePlatform::bytes(content);
    };
    // The alias that connects lives in one file, while the bind and the menu button that only name
    // "vip" live in others. They are tied together only by the alias name.
    put("cstrike\\userconfig.cfg", "alias vip \"connect 1.2.3.4\"\n");
    put("cstrike\\config.cfg", "unbindall\nbind \"TAB\" \"vip\"\nbind \"w\" \"+forward\"\n");
    put("cstrike\\commandmenu.txt", "\"1\" \"VIP\" \"vip\"\n");
    // The default-keys list is what supplies TAB's original command for the bind's replacement.
    put("cstrike\\gfx\\shell\\kb_def.lst", "\"TAB\" \"+showscores\"\n");

    const Scan scan = scanGameFolder(disk, kGame);

    const struct {
        const char* file;
        HijackKind kind;
        const char* content;
    } expected[] = {
        {"cstrike\\userconfig.cfg", HijackKind::AliasConnect, "alias vip \"connect 1.2.3.4\""},
        {"cstrike\\config.cfg", HijackKind::BindConnect, "bind \"TAB\" \"vip\""},
        {"cstrike\\commandmenu.txt", HijackKind::MenuConnect, "\"1\" \"VIP\" \"vip\""},
    };
    ASSERT_EQ(scan.findings.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(scan.findings[i].file, expected[i].file);
        EXPECT_TRUE(scan.findings[i].kind == expected[i].kind);
        EXPECT_EQ(scan.findings[i].content, expected[i].content);
        EXPECT_NE(scan.findings[i].explanation.find("1.2.3.4"), std::string::npos);
        EXPECT_TRUE(scan.findings[i].cleanable);
    }
    // Keeps the line's own quoting of the key and swaps only the command, taking "+showscores"
    // from kb_def.lst.
    EXPECT_EQ(scan.findings[1].hit.replacement, "bind \"TAB\" \"+showscores\"");
}

// Reads bytes in GBK as a Chinese system does, for the one character the
// fixtures use; any other byte beyond ASCII comes out as the nonsense a
// UTF-8 text read as GBK shows ("鏂紑" for 断开), here a '?'.
class GbkOnlyPlatform : public FakePlatform {
public:
    std::string bytesToText(const Bytes& bytes) override {
        std::string text;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i + 1 < bytes.size() && bytes[i] == 0xB7 && bytes[i + 1] == 0xFE) {
                text += "服";
                ++i;
            } else {
                text += bytes[i] < 0x80 ? std::string(1, static_cast<char>(bytes[i])) : std::string("?");
            }
        }
        return text;
    }
};

// A version resource naming its maker, as GetFileVersionInfoW hands it over.
Bytes madeBy(const std::u16string& company) {
    auto block = [](std::u16string key, const Bytes& value, std::size_t valueLength, bool text,
                    const std::vector<Bytes>& children) {
        Bytes b(6, 0);
        auto pad = [&] {
            while (b.size() % 4 != 0) b.push_back(0);
        };
        // Each UTF-16 code unit is written low byte first, as Windows stores it.
        for (char16_t c : key + u'\0') b.push_back(static_cast<unsigned char>(c & 0xFF)), b.push_back(c >> 8);
        pad();
        b.insert(b.end(), value.begin(), value.end());
        for (const Bytes& child : children) pad(), b.insert(b.end(), child.begin(), child.end());
        // Written only after every child is appended, so the length covers the whole subtree.
        b[0] = static_cast<unsigned char>(b.size() & 0xFF), b[1] = static_cast<unsigned char>(b.size() >> 8);
        // Only the low byte of the value length is written. The lengths used here are at most 52,
        // so they fit.
        b[2] = static_cast<unsigned char>(valueLength), b[4] = text;
        return b;
    };
    Bytes name;
    // A text value's length counts UTF-16 units including the NUL, so the length passed is
    // company.size() + 1, not a byte count.
    for (char16_t c : company + u'\0') name.push_back(static_cast<unsigned char>(c & 0xFF)), name.push_back(c >> 8);
    const Bytes entry = block(u"CompanyName", name, company.size() + 1, true, {});
    // The string table sits under the language-and-code-page key inside StringFileInfo, which is
    // where a reader finds CompanyName.
    const Bytes strings = block(u"StringFileInfo", {}, 0, true, {block(u"040904b0", {}, 0, true, {entry})});
    // The 52 zero bytes fill the fixed-info value a root block carries, and its length is counted
    // in bytes because it is not text.
    return block(u"VS_VERSION_INFO", Bytes(52, 0), 52, false, {strings});
}

// What a real client tree holds of its own, or its player put there on
// purpose, is no finding and counts nothing: an empty file "hw" or
// "resource" where a folder would be, a "retry" (a button, or a start-up
// script's, which rejoins no server at a fresh start), the sound library's
// codecs by their maker, a community's master list (one row, not counted).
// Text is shown in the encoding its file is written in.
TEST(HealthScan, ARealClientTreesOwnFilesRaiseNoAlarm) {
    GbkOnlyPlatform disk;
    auto put = [&](const std::string& relative, const std::string& content) {
        disk.files[kGame + "\\" + relative] = FakePlatform::bytes(content);
    };
    const FileResult invalidName = FileResult::failure("文件名、目录名或卷标语法不正确。", 123);
    // An empty file named hw whose listing fails with error 123 is not reported while the file is
    // present.
    for (const char* folder : {"cstrike", "valve"}) {
        put(std::string(folder) + "\\hw", "");
        disk.failingListings[kGame + "\\" + folder + "\\hw"] = invalidName;
    }
    put("cstrike\\resource", "");
    put("cstrike\\resource\\GameMenu.res", "");
    disk.failingReads[kGame + "\\cstrike\\resource\\GameMenu.res"] = invalidName;
    // A Chinese build's menu in UTF-8 with its byte order mark; the
    // player's own in GBK.
    put("cstrike_schinese\\commandmenu.txt",
        "\xEF\xBB\xBF\"1\" \"断开重连\" \"retry\"\r\n\"2\" \"进入服务器\" \"connect 1.2.3.4\"\r\n");
    put("cstrike\\commandmenu.txt", "\"1\" \"\xB7\xFE\" \"connect 4.4.4.4\"\n\"2\" \"R\" \"retry\"\n");
    put("valve\\autoexec.cfg", "retry\r\n");
    put("cstrike\\userconfig.cfg", "bind F5 retry\r\nalias rj \"disconnect; retry\"\r\n");
    put("platform\\config\\MasterServers.vdf",
        "\"MasterServers\"\n{\n\t\"hl1\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"addr\" \"ms.cs16.net:27010\"\n\t\t}\n"
        "\t\t\"1\"\n\t\t{\n\t\t\t\"addr\" \"72.165.61.189:27010\"\n\t\t}\n\t}\n}\n");
    // Each codec carries a version resource naming the sound library's maker, so none is reported,
    // including the .flt.
    for (const char* codec : {"binkawin.asi", "mssmp3.asi", "MssVoice.asi", "mssdsp.flt"}) {
        put(codec, "MZ");
        disk.versionResources[kGame + "\\" + codec] = madeBy(u"RAD Game Tools, Inc.");
    }
    put("mssogg.asi", "MZ");
    // Same naming style, but another maker, so this one is reported.
    disk.versionResources[kGame + "\\mssogg.asi"] = madeBy(u"Another Maker");
    // Has no version resource and is not reported.
    put("mss32.dll", "MZ");

    const Scan scan = scanGameFolder(disk, kGame);

    const std::string community = "ms.cs16.net:27010, 72.165.61.189:27010";
    expectFindings(scan, {
        {"platform\\config\\MasterServers.vdf", false, HijackKind::MasterServer, 7, community, community, "", false, false},
        {"cstrike_schinese\\commandmenu.txt", false, HijackKind::MenuConnect, 2,
         "\"2\" \"进入服务器\" \"connect 1.2.3.4\"", "1.2.3.4", "", true, true},
        {"cstrike\\commandmenu.txt", false, HijackKind::MenuConnect, 1, "\"1\" \"服\" \"connect 4.4.4.4\"", "4.4.4.4", "", true, true},
        {"mssogg.asi", false, HijackKind::LoaderModule, 0, "mssogg.asi", "", "", false, false},
    });
    // Only the two ads and the other maker's module count.
    EXPECT_EQ(countedOnLink(scan), 3u);
    // A report line is file, line, content and explanation separated by " | ". The content keeps
    // the UTF-8 text decoded from the BOM file.
    EXPECT_NE(reportText(scan).find("\"2\" \"进入服务器\" \"connect 1.2.3.4\" | 菜单里的广告项：连接 1.2.3.4"),
              std::string::npos);

    // A folder that cannot be listed, and a file that cannot be read, are
    // still rows when nothing stands in their place.
    disk.files.erase(kGame + "\\cstrike\\hw");
    disk.files.erase(kGame + "\\cstrike\\resource");
    const Scan refused = scanGameFolder(disk, kGame);
    std::vector<std::string> unchecked;
    for (const Finding& f : refused.findings)
        if (f.kind == HijackKind::Unchecked) unchecked.push_back(f.file);
    EXPECT_EQ(unchecked, (std::vector<std::string>{"cstrike\\hw", "cstrike\\resource\\GameMenu.res"}));
}

TEST(HealthScan, NoGameFolderOrACleanOneFindsNothing) {
    FakePlatform disk;
    // "connect" inside say and echo is only text, so it is not reported.
    disk.files[kGame + "\\cstrike\\config.cfg"] =
        FakePlatform::bytes("unbindall\nbind \"F1\" \"say connect 1.2.3.4\"\necho \"connect 1.2.3.4\"\n");
    // Would be reached only if an empty game folder were joined to "\cstrike". The empty-string
    // run finding nothing shows no scan happens without a folder.
    disk.files["\\cstrike\\autoexec.cfg"] = FakePlatform::bytes("connect 1.2.3.4\n");
    for (const std::string& folder : {kGame, std::string()}) {
        SCOPED_TRACE(folder);
        const Scan scan = scanGameFolder(disk, folder);
        EXPECT_TRUE(scan.findings.empty());
        EXPECT_TRUE(scan.files.empty());
    }
}

TEST(HealthReport, OneFindingALineAsAPlayerPastesIt) {
    Scan scan;
    scan.gameFolder = kGame;
    auto finding = [](std::string file, bool copy, int line, std::string content, std::string explanation) {
        Finding f;
        f.kind = HijackKind::StartupConnect;
        f.file = std::move(file);
        f.virtualStoreCopy = copy;
        f.line = line;
        f.content = std::move(content);
        f.explanation = std::move(explanation);
        return f;
    };
    scan.findings = {
        finding("cstrike\\autoexec.cfg", false, 2, "connect 1.2.3.4:27015", "游戏启动时自动连接 1.2.3.4:27015"),
        finding("cstrike\\userconfig.cfg", true, 7, "bind F1 \"connect 1.2.3.4\"", "按 F1 时连接 1.2.3.4"),
        finding("hook.asi", false, 0, "hook.asi", "可疑的加载模块，本程序不删除"),
        finding("valve\\resource\\GameMenu.res", false, 8, "\"command\"\t\"engine\r\nconnect 6.6.6.6\"", "菜单"),
    };
    EXPECT_EQ(reportText(scan),
              "文件 | 行 | 内容 | 说明\r\n"
              "cstrike\\autoexec.cfg | 2 | connect 1.2.3.4:27015 | 游戏启动时自动连接 1.2.3.4:27015\r\n"
              "cstrike\\userconfig.cfg（VirtualStore） | 7 | bind F1 \"connect 1.2.3.4\" | 按 F1 时连接 1.2.3.4\r\n"
              "hook.asi | - | hook.asi | 可疑的加载模块，本程序不删除\r\n"
              "valve\\resource\\GameMenu.res | 8 | \"command\" \"engine  connect 6.6.6.6\" | 菜单\r\n");

    // A scan with no findings reports a single message line instead of an empty table.
    EXPECT_EQ(reportText(Scan{}), "未发现流氓改动\r\n");
}

}  // namespace
}  // namespace halvorn::health
