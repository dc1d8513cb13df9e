// What the interception takes out by itself while it runs, check by check
// (one check a second), on a fake disk.
#include <gtest/gtest.h>

#include <functional>

#include "fake_platform.h"
#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/guard/guard_notice.h"
#include "repair/health_check/guard/hijack_guard.h"
#include "model/names.h"
#include "model/windows.h"
#include "repair/health_check/health_check.h"
#include "repair/health_check/health_window.h"

namespace halvorn::health {
namespace {

using testing::FakePlatform;

const std::string kGame = "D:\\CS16";
const std::string kAutoexec = kGame + "\\cstrike\\autoexec.cfg";
const std::string kConfig = kGame + "\\cstrike\\config.cfg";
const std::string kMenu = kGame + "\\cstrike_schinese\\resource\\GameMenu.res";
const std::string kBackups = "C:\\Tools\\Halvorn\\备份";
const FileResult kHeld = FileResult::failure("另一个程序正在使用此文件，进程无法访问。", 32);

const std::string kUserconfig = kGame + "\\cstrike\\userconfig.cfg";

struct Game : FakePlatform {
    HijackGuard guard;
    // What the game does at a chosen moment: when a file is next read
    // (after the scan's read) or right after a replace of ours.
    std::function<void(const std::string&)> onRead, afterReplace;
    int clock = 0;  // seconds, one check each

    Game() {
        files[kGame + "\\cstrike.exe"] = bytes("MZ");
        files[kAutoexec] = bytes("echo hi\r\nconnect 198.51.100.1\r\n");
        files[kConfig] = bytes("unbindall\r\nbind \"w\" \"+forward\"\r\n");
        files[kGame + "\\cstrike\\gfx\\shell\\kb_def.lst"] = bytes("\"w\" \"+forward\"\r\n");
    }
    void start() { guard.remember(*this, scanGameFolder(*this, kGame)); }
    void checks(int n) {
        for (int i = 0; i < n; ++i) {
            localTime = "20261213-10" + std::string(clock / 60 < 10 ? "0" : "") + std::to_string(clock / 60) +
                        (clock % 60 < 10 ? "0" : "") + std::to_string(clock % 60);
            ++clock;
            guard.check(*this, kGame);
        }
    }
    std::string text(const std::string& path) { return str(files.at(path)); }
    FileRead readFileWithReason(const std::string& path, std::size_t limit) override {
        if (onRead) onRead(path);
        return FakePlatform::readFileWithReason(path, limit);
    }
    FileResult replaceFile(const std::string& path, const Bytes& content, const std::string& within) override {
        FileResult result = FakePlatform::replaceFile(path, content, within);
        if (result.ok && afterReplace) afterReplace(path);
        return result;
    }
    FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected,
                                      const Bytes& content, const std::string& within) override {
        FileResult result = FakePlatform::replaceFileIfUnchanged(path, expected, content, within);
        if (result.ok && afterReplace) afterReplace(path);
        return result;
    }
    // The game's exit: config.cfg written whole, the binds it holds first.
    void exits(const std::string& binds, int n) {
        files[kConfig] = bytes("unbindall\r\n" + binds + "sensitivity \"2." + std::to_string(n) +
                               "\"\r\nexec userconfig.cfg\r\n");
    }
    std::vector<std::string> backupFolders() { return listFolders(kBackups); }
    std::optional<BackupRecord> record(const std::string& folder) {
        const auto bytes = readFile(kBackups + "\\" + folder + "\\" + kRecordName, 1 << 20);
        return bytes ? parseRecord(str(*bytes)) : std::nullopt;
    }
};

TEST(HijackGuard, TakesOutWhatIsWrittenOnceItSettlesAndLeavesWhatWasThere) {
    Game game;
    game.start();
    game.checks(3);
    EXPECT_TRUE(game.backupFolders().empty()) << "what was there is the player's to decide";

    const std::string written = "echo hi\r\nconnect 198.51.100.1\r\nconnect 203.0.113.7\r\n";
    game.files[kAutoexec] = FakePlatform::bytes(written);
    game.checks(1);
    EXPECT_EQ(game.text(kAutoexec), written) << "taken on only once unchanged for a check";
    game.checks(1);
    EXPECT_EQ(game.text(kAutoexec), "echo hi\r\nconnect 198.51.100.1\r\n");
    EXPECT_EQ(game.guard.intercepted(), 1);

    ASSERT_EQ(game.backupFolders().size(), 1u);
    const auto record = game.record(game.backupFolders()[0]);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->kind == BackupKind::Automatic);
    EXPECT_EQ(game.text(kBackups + "\\" + game.backupFolders()[0] + "\\cstrike\\autoexec.cfg"), written);
}

TEST(HijackGuard, WaitsWhileTheFileKeepsChanging) {
    Game game;
    game.start();
    for (int i = 0; i < 4; ++i) {
        game.files[kAutoexec] = FakePlatform::bytes("connect 203.0.113.7\r\necho " + std::to_string(i) + "\r\n");
        game.checks(1);
        EXPECT_EQ(game.guard.intercepted(), 0) << i;
    }
    game.checks(1);
    EXPECT_EQ(game.text(kAutoexec), "echo 3\r\n");
}

TEST(HijackGuard, ASecondCopyOfAKnownCommandIsNew) {
    Game game;
    game.start();
    game.files[kAutoexec] = FakePlatform::bytes("echo hi\r\nconnect 198.51.100.1\r\nconnect 198.51.100.1\r\n");
    game.checks(2);
    EXPECT_EQ(game.text(kAutoexec), "echo hi\r\nconnect 198.51.100.1\r\n");
}

TEST(HijackGuard, AHijackedKeyGetsItsDefaultBack) {
    Game game;
    game.start();
    game.files[kConfig] = FakePlatform::bytes("unbindall\r\nbind \"w\" \"connect 203.0.113.5\"\r\n");
    game.checks(2);
    EXPECT_EQ(game.text(kConfig), "unbindall\r\nbind \"w\" \"+forward\"\r\n");
}

// A file the game did not run when the interception started holds nothing
// the player chose: its first content is judged.
TEST(HijackGuard, AFileTheGameNewlyRunsIsJudgedFromItsFirstContent) {
    const std::string vip = kGame + "\\cstrike\\vipmenu.cfg";
    const std::string opengl = kGame + "\\cstrike\\hw\\opengl.cfg";
    struct Case {
        const char* what;
        std::string path;
        bool thereBefore;    // on disk, but run by nothing, at the start
        bool execAdded;      // userconfig.cfg gains "exec vipmenu.cfg"
        bool execBefore;     // userconfig.cfg has it at the start
    } cases[] = {
        {"a script a new exec line reaches", vip, false, true, false},
        {"an old script a new exec line reaches", vip, true, true, false},
        {"a new script an old exec line names", vip, false, false, true},
        {"a new hw\\*.cfg", opengl, false, false, false},
    };
    for (const Case& c : cases) {
        Game game;
        if (c.thereBefore) game.files[c.path] = FakePlatform::bytes("connect 203.0.113.9\r\n");
        if (c.execBefore) game.files[kUserconfig] = FakePlatform::bytes("exec vipmenu.cfg\r\n");
        game.start();
        game.files[c.path] = FakePlatform::bytes("connect 203.0.113.9\r\n");
        if (c.execAdded) game.files[kUserconfig] = FakePlatform::bytes("exec vipmenu.cfg\r\n");
        game.checks(1);
        EXPECT_EQ(game.text(c.path), "connect 203.0.113.9\r\n") << c.what << ": first reached, not yet settled";
        game.checks(2);
        EXPECT_EQ(game.text(c.path), "") << c.what;
        EXPECT_EQ(game.guard.intercepted(), 1) << c.what;
    }
}

// A bind that connects through an alias another file defines hangs on that
// file: when it changes, the bind is judged again, after what that file
// gained is out.
TEST(HijackGuard, AFindingThatHangsOnAnotherFileIsJudgedWhenThatFileChanges) {
    Game game;
    game.files[kConfig] = FakePlatform::bytes("unbindall\r\nbind \"F4\" \"vip\"\r\n");
    game.files[kUserconfig] = FakePlatform::bytes("alias vip \"say hi\"\r\n");
    game.start();
    game.files[kUserconfig] = FakePlatform::bytes("alias vip \"connect 203.0.113.5\"\r\n");
    game.checks(4);
    EXPECT_EQ(game.text(kUserconfig), "");
    EXPECT_EQ(game.text(kConfig), "unbindall\r\nbind \"F4\" \"vip\"\r\n") << "harmless again: the player's";

    // While the alias cannot be taken out (the game holds the file), the
    // bind is a live hijack.
    game.guard.remember(game, scanGameFolder(game, kGame));
    game.failingWrites[kUserconfig] = kHeld;
    game.files[kUserconfig] = FakePlatform::bytes("alias vip \"connect 203.0.113.6\"\r\n");
    game.checks(4);
    EXPECT_EQ(game.text(kConfig), "unbindall\r\n");
}

TEST(HijackGuard, AFileUnreadAtTheStartIsRecordedWhenFirstRead) {
    Game game;
    game.files[kUserconfig] = FakePlatform::bytes("connect 203.0.113.9\r\n");
    game.failingReads[kUserconfig] = kHeld;
    game.start();
    game.checks(2);
    game.failingReads.clear();
    game.files[kAutoexec] = FakePlatform::bytes("echo changed\r\n");  // something to scan for
    game.checks(3);
    EXPECT_EQ(game.text(kUserconfig), "connect 203.0.113.9\r\n") << "there at the start, unseen: the player's";
    game.files[kUserconfig] = FakePlatform::bytes("connect 203.0.113.9\r\nconnect 198.51.100.7\r\n");
    game.checks(2);
    EXPECT_EQ(game.text(kUserconfig), "connect 203.0.113.9\r\n") << "what a server writes since is not";
}

// The game writes config.cfg whole at every exit, every bind it holds: a
// bind a script made at the start comes back each time and stays; a hijack
// a server made during the game comes back too, and counts once.
TEST(HijackGuard, TheGamesExitsMakeNoChurn) {
    Game game;
    // The engine's keys are case-blind: "f5" in the script, "F5" in its copy.
    game.files[kUserconfig] = FakePlatform::bytes("bind f5 \"connect 203.0.113.5\"\r\n");
    game.start();
    const std::string copy = "bind \"w\" \"+forward\"\r\nbind \"F5\" \"connect 203.0.113.5\"\r\n";
    for (int exit = 0; exit < 3; ++exit) {
        game.exits(copy, exit);
        game.checks(3);
        EXPECT_NE(game.text(kConfig).find("\"F5\" \"connect"), std::string::npos) << exit;
    }
    EXPECT_TRUE(game.backupFolders().empty());
    EXPECT_EQ(game.guard.intercepted(), 0);

    // The link counts the script's bind once, and cleaning it takes the copy.
    const Scan scan = scanGameFolder(game, kGame);
    ASSERT_EQ(scan.findings.size(), 3u);  // autoexec's connect, userconfig's bind, its copy
    std::size_t script = 0;
    while (scan.findings[script].path != kUserconfig) ++script;
    EXPECT_EQ(countedOnLink(scan), 2u);
    cleanFindings(game, scan, withGamesCopies(scan, {script}));
    EXPECT_EQ(game.text(kUserconfig), "");
    EXPECT_EQ(game.text(kConfig).find("F5"), std::string::npos) << game.text(kConfig);

    // Bound by a server in the game: every exit writes it back, every
    // cleaning is backed up, and it is one hijack.
    game.guard.remember(game, scanGameFolder(game, kGame));
    for (int exit = 0; exit < 3; ++exit) {
        game.exits("bind \"F6\" \"connect 203.0.113.6\"\r\n", exit);
        game.checks(3);
        EXPECT_EQ(game.text(kConfig).find("F6"), std::string::npos) << exit;
    }
    EXPECT_EQ(game.backupFolders().size(), 4u) << "the player's cleaning and three automatic ones";
    EXPECT_EQ(game.guard.intercepted(), 1);
}

TEST(HijackGuard, AnAliasInConfigGetsNoExemption) {
    Game game;
    game.files[kUserconfig] = FakePlatform::bytes("alias vip \"connect 203.0.113.5\"\r\nbind F5 vip\r\n");
    game.start();
    game.exits("bind \"F5\" \"vip\"\r\nalias vip \"connect 203.0.113.5\"\r\n", 0);
    game.checks(3);
    EXPECT_EQ(game.text(kConfig).find("alias"), std::string::npos) << "the game never writes an alias there";
    // The alias beside the copied bind makes the two one hijack, taken out
    // together; the copy the game writes at its next exit is left again.
    const std::size_t backups = game.backupFolders().size();
    game.exits("bind \"F5\" \"vip\"\r\n", 1);
    game.checks(3);
    EXPECT_NE(game.text(kConfig).find("\"F5\" \"vip\""), std::string::npos) << "the script's bind, copied";
    EXPECT_EQ(game.backupFolders().size(), backups);
}

// The game writes while the guard works: what it wrote is judged, never
// covered by the stamp of an older look.
TEST(HijackGuard, AWriteDuringItsOwnCleaningIsJudged) {
    const std::string first = "connect 203.0.113.7\r\n";
    const std::string both = first + "connect 203.0.113.8\r\n";
    struct Case {
        const char* when;
        bool betweenScanAndCleaning;
    } cases[] = {{"between the scan and the cleaning", true}, {"right after the guard's own write", false}};
    for (const Case& c : cases) {
        Game game;
        game.start();
        game.files[kAutoexec] = FakePlatform::bytes(first);
        game.checks(1);
        int reads = 0;
        bool written = false;
        auto serverWrites = [&](const std::string& path) {
            if (path != kAutoexec || written) return;
            written = true;
            game.files[kAutoexec] = FakePlatform::bytes(both);
        };
        if (c.betweenScanAndCleaning)
            game.onRead = [&](const std::string& path) {
                if (path == kAutoexec && ++reads == 2) serverWrites(path);  // the cleaning's own read
            };
        else
            game.afterReplace = serverWrites;
        game.checks(1);
        ASSERT_TRUE(written) << c.when;
        game.onRead = nullptr;
        game.afterReplace = nullptr;
        game.checks(3);
        EXPECT_EQ(game.text(kAutoexec), "") << c.when;
        EXPECT_EQ(game.guard.intercepted(), 2) << c.when;
    }
}

TEST(HijackGuard, LeavesAConnectToThePlayersOwnNetwork) {
    Game game;
    game.start();
    const std::string lan = "unbindall\r\nbind \"w\" \"+forward\"\r\nbind \"F12\" \"connect 192.168.1.20:27015\"\r\n";
    game.files[kConfig] = FakePlatform::bytes(lan);
    game.checks(3);
    EXPECT_EQ(game.text(kConfig), lan);
    EXPECT_EQ(game.guard.intercepted(), 0);
}

TEST(HijackGuard, LeavesTheMenuToTheInterception) {
    Game game;
    game.start();
    game.files[kMenu] = FakePlatform::bytes(
        "\"GameMenu\"\n{\n\t\"1\"\n\t{\n\t\t\"label\" \"ad\"\n\t\t\"command\" \"engine connect 6.6.6.6\"\n\t}\n}\n");
    const Bytes menu = game.files[kMenu];
    game.checks(3);
    EXPECT_EQ(game.files[kMenu], menu);
    EXPECT_TRUE(game.backupFolders().empty());
}

TEST(HijackGuard, AFileThatCannotBeCleanedIsNamedAndTriedOnceAMinute) {
    Game game;
    game.start();
    game.files[kAutoexec] = FakePlatform::bytes("connect 203.0.113.7\r\n");
    game.failingWrites[kAutoexec] = kHeld;
    game.checks(2);
    ASSERT_EQ(game.guard.failing().size(), 1u);
    EXPECT_EQ(game.guard.failing()[0].file, "cstrike\\autoexec.cfg");
    EXPECT_TRUE(game.backupFolders().empty()) << "a failed attempt leaves no backup folder";

    game.deletesTried.clear();
    game.log.clear();
    game.checks(kChecksBetweenRetries - 2);
    EXPECT_EQ(std::count(game.log.begin(), game.log.end(), "read " + kAutoexec), 0) << "no try before a minute";
    game.failingWrites.clear();
    game.checks(2);
    EXPECT_EQ(game.text(kAutoexec), "");
    EXPECT_TRUE(game.guard.failing().empty());
    EXPECT_EQ(game.guard.intercepted(), 1);
}

TEST(HijackGuard, AFileThatCouldNotBeReadIsLookedAtAgain) {
    Game game;
    game.start();
    game.files[kAutoexec] = FakePlatform::bytes("connect 203.0.113.7\r\n");
    game.failingReads[kAutoexec] = kHeld;
    game.checks(4);
    EXPECT_EQ(game.text(kAutoexec), "connect 203.0.113.7\r\n");
    game.failingReads.clear();
    game.checks(1);
    EXPECT_EQ(game.text(kAutoexec), "");
}

TEST(HijackGuard, WhatAnUndoPutBackStays) {
    Game game;
    game.start();
    game.files[kAutoexec] = FakePlatform::bytes("connect 203.0.113.7\r\n");
    game.checks(2);
    ASSERT_EQ(game.text(kAutoexec), "");
    game.localTime = "20261213-110000";
    ASSERT_EQ(undoLastCleaning(game, kGame, {}).files.size(), 1u);
    game.guard.remember(game, scanGameFolder(game, kGame));
    game.checks(5);
    EXPECT_EQ(game.text(kAutoexec), "connect 203.0.113.7\r\n");
}

TEST(HijackGuard, AFolderChosenWhileRunningLosesNothing) {
    Game game;
    game.start();
    const std::string other = "E:\\CS";
    game.files[other + "\\cstrike.exe"] = FakePlatform::bytes("MZ");
    game.files[other + "\\cstrike\\autoexec.cfg"] = FakePlatform::bytes("connect 203.0.113.9\r\n");
    for (int i = 0; i < 3; ++i) game.guard.check(game, other);
    EXPECT_EQ(game.text(other + "\\cstrike\\autoexec.cfg"), "connect 203.0.113.9\r\n");
}

TEST(HijackGuard, KeepsTheNewestAutomaticBackupsAndEveryOneOfThePlayers) {
    Game game;
    game.start();
    // The player's own cleaning first.
    {
        const Scan scan = scanGameFolder(game, kGame);
        ASSERT_EQ(cleanFindings(game, scan, {0}).removed(), 1);
        game.guard.remember(game, scanGameFolder(game, kGame));
    }
    for (int i = 0; i < 22; ++i) {
        game.files[kAutoexec] = FakePlatform::bytes("connect 203.0.113." + std::to_string(i) + "\r\n");
        game.checks(2);
    }
    EXPECT_EQ(game.guard.intercepted(), 22);
    int automatic = 0, players = 0;
    for (const std::string& folder : game.backupFolders()) {
        const auto record = game.record(folder);
        ASSERT_TRUE(record) << folder;
        (record->kind == BackupKind::Automatic ? automatic : players) += 1;
    }
    EXPECT_EQ(automatic, static_cast<int>(kAutomaticBackupsKept));
    EXPECT_EQ(players, 1);

    // Undo goes back one cleaning at a time: the newest automatic one first.
    game.localTime = "20261213-120000";
    undoLastCleaning(game, kGame, {});
    EXPECT_EQ(game.text(kAutoexec), "connect 203.0.113.21\r\n");
}

TEST(GuardNotice, ShowsTheCountAndNamesAFileItCouldNotClean) {
    Ui main(mainWindowDef());
    showGuardNotice(main, GuardReport{});
    EXPECT_FALSE(main.visible(el::guardNotice)) << "nothing taken out, nothing failed";

    showGuardNotice(main, GuardReport{3, {}, {}});
    EXPECT_TRUE(main.visible(el::guardNotice));
    EXPECT_EQ(main.caption(el::guardNotice), "已拦截 3 处流氓改动");
    EXPECT_EQ(main.colour(el::guardNotice), kOkGreen);

    FileOutcome held;
    held.file = "cstrike\\config.cfg";
    held.ok = false;
    showGuardNotice(main, GuardReport{0, {held}, {}});
    EXPECT_EQ(main.caption(el::guardNotice), "已拦截 0 处流氓改动\r\n未能清理 config.cfg");
    EXPECT_EQ(main.colour(el::guardNotice), kErrorRed);
}

}  // namespace
}  // namespace halvorn::health
