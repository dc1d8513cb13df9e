// The health check's cleaning with a backup of every file first, and the
// undo of the last cleaning, on a fake disk with a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "fake_platform.h"
#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/cleaning/undo_targets.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

using testing::FakePlatform;

const std::string kGame = "D:\\CS16";
const std::string kAutoexec = kGame + "\\cstrike\\autoexec.cfg";
const std::string kUserconfig = kGame + "\\cstrike\\userconfig.cfg";
const std::string kMenu = kGame + "\\cstrike\\resource\\GameMenu.res";
const std::string kBrowser = kGame + "\\platform\\config\\ServerBrowser.vdf";
const std::string kBackups = "C:\\Tools\\Halvorn\\备份";
const std::string kLocalBackups = "C:\\Users\\p\\AppData\\Local\\Halvorn\\备份";

const FileAttributes kHijacked{true, true, true, false};
const FileResult kHeld = FileResult::failure("另一个程序正在使用此文件，进程无法访问。", 32);

std::string str(const Bytes& b) { return FakePlatform::str(b); }

// A game folder with what rogue servers write, the hijacked files hidden
// the way they leave them.
struct Disk : FakePlatform {
    Disk() {
        roots.localAppData = "C:\\Users\\p\\AppData\\Local";
        files[kGame + "\\cstrike.exe"] = bytes("MZ");
        files[kAutoexec] = bytes("echo hi\r\nconnect 1.2.3.4:27015\r\nbind w +forward\r\n");
        files[kUserconfig] = bytes("sensitivity 2; connect 5.6.7.8\n// \xB7\xB4\xBF\xD6\n");
        files[kMenu] = bytes(
            "\"GameMenu\"\n{\n\t\"1\"\n\t{\n\t\t\"label\" \"ad\"\n\t\t\"command\" \"engine connect 6.6.6.6\"\n\t}\n"
            "\t\"2\"\n\t{\n\t\t\"label\" \"#GameUI_Quit\"\n\t\t\"command\" \"Quit\"\n\t}\n}");
        files[kBrowser] = bytes("\"Filters\"\n{\n\t\"Favorites\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"address\" \"7.7.7.7\"\n"
                                "\t\t}\n\t}\n}\n");
        attributes[kAutoexec] = kHijacked;
        attributes[kUserconfig] = FileAttributes{true, false, false, false};
        folders.push_back(programDir);
        folders.push_back(roots.localAppData);
    }
};

const std::map<std::string, std::string> kCleaned = {
    {kAutoexec, "echo hi\r\nbind w +forward\r\n"},
    {kUserconfig, "sensitivity 2\n// \xB7\xB4\xBF\xD6\n"},
    {kMenu, "\"GameMenu\"\n{\n\t\"2\"\n\t{\n\t\t\"label\" \"#GameUI_Quit\"\n\t\t\"command\" \"Quit\"\n\t}\n}"},
};

std::vector<std::size_t> tickedByDefault(const Scan& scan) {
    std::vector<std::size_t> ticked;
    for (std::size_t i = 0; i < scan.findings.size(); ++i)
        if (scan.findings[i].tickedByDefault) ticked.push_back(i);
    return ticked;
}

std::size_t positionIn(const std::vector<std::string>& log, const std::string& step) {
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), step) - log.begin());
}

std::optional<BackupRecord> recordIn(FakePlatform& disk, const std::string& folder) {
    auto it = disk.files.find(folder + "\\" + kRecordName);
    if (it == disk.files.end()) return std::nullopt;
    return parseRecord(str(it->second));
}

std::vector<std::string> recordedFiles(FakePlatform& disk, const std::string& folder) {
    std::vector<std::string> originals;
    if (const auto record = recordIn(disk, folder))
        for (const BackupEntry& entry : record->entries) originals.push_back(entry.original);
    return originals;
}

TEST(HealthCleaning, BacksUpAndReadsBackEachFileBeforeRemovingOnlyTheTickedBytes) {
    Disk disk;
    const auto original = disk.files;
    const Scan scan = scanGameFolder(disk, kGame);
    ASSERT_EQ(tickedByDefault(scan).size(), 3u);
    disk.log.clear();

    const CleaningOutcome outcome = cleanFindings(disk, scan, tickedByDefault(scan));

    const std::string folder = kBackups + "\\20261213-101500";
    EXPECT_EQ(outcome.backupFolder, folder);
    EXPECT_EQ(outcome.removed(), 3);
    ASSERT_EQ(outcome.files.size(), 3u);
    for (const auto& [path, cleaned] : kCleaned) {
        SCOPED_TRACE(path);
        const std::string relative = path.substr(kGame.size() + 1);
        const std::string copy = folder + "\\" + relative;
        EXPECT_EQ(str(disk.files.at(path)), cleaned);
        EXPECT_EQ(disk.files.at(copy), original.at(path)) << "the backup holds the exact bytes";
        EXPECT_EQ(disk.fileAttributes(path), FileAttributes{}) << "the hijack's attributes are gone";
        const std::size_t created = positionIn(disk.log, "create " + copy);
        const std::size_t readBack = positionIn(disk.log, "read " + copy);
        const std::size_t replaced = positionIn(disk.log, "replace " + path);
        EXPECT_LT(created, readBack);
        EXPECT_LT(readBack, replaced) << "the backup is read back before the file changes";
        EXPECT_LT(replaced, disk.log.size());
    }
    EXPECT_EQ(disk.files.at(kBrowser), original.at(kBrowser)) << "an unticked favourite stays";

    const auto record = recordIn(disk, folder);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->kind == BackupKind::Cleaning);
    ASSERT_EQ(record->entries.size(), 3u);
    EXPECT_EQ(record->entries[0].original, kAutoexec);
    EXPECT_EQ(record->entries[0].relative, "cstrike\\autoexec.cfg");
    EXPECT_EQ(record->entries[0].attributes, kHijacked);

    const std::string message = cleaningMessage(outcome);
    EXPECT_EQ(message.rfind("已清理 3 处。", 0), 0u) << message;
    EXPECT_NE(message.find("cstrike\\userconfig.cfg：1 处"), std::string::npos) << message;
    EXPECT_NE(message.find(folder), std::string::npos) << message;
    EXPECT_EQ(message.find("未能"), std::string::npos) << message;
}

// What goes wrong with one file, and what must come of it.
struct Trouble {
    const char* name;
    std::function<void(Disk&, Scan&)> arrange;  // after the scan, before the cleaning
    std::string reasonPart;     // in the failed file's reason
    const char* advice;         // in the message, or nullptr
    bool backupExpected;        // whether autoexec.cfg's bytes reached a backup
    const char* backupPlace;    // where the others' backups go
};

const Trouble kTroubles[] = {
    {"held by the running game", [](Disk& d, Scan&) { d.failingWrites[kAutoexec] = kHeld; },
     "另一个程序正在使用此文件", "建议：文件正被游戏（或其他程序）占用，请先退出游戏", true, "C:\\Tools\\Halvorn\\备份"},
    {"changed since the scan", [](Disk& d, Scan&) { d.files[kAutoexec].push_back('\n'); },
     "体检之后文件又被改动过", nullptr, false, "C:\\Tools\\Halvorn\\备份"},
    {"gone since the scan", [](Disk& d, Scan&) { d.files.erase(kAutoexec); },
     "体检之后文件又被改动过", nullptr, false, "C:\\Tools\\Halvorn\\备份"},
    {"backup garbled on disk",
     [](Disk& d, Scan&) { d.garblingCreates.push_back(kBackups + "\\20261213-101500\\cstrike\\autoexec.cfg"); },
     "读回的内容与原文件不符", nullptr, true, "C:\\Tools\\Halvorn\\备份"},
    {"a link", [](Disk& d, Scan&) { d.attributes[kAutoexec].reparsePoint = true; }, "链接", nullptr, false,
     "C:\\Tools\\Halvorn\\备份"},
    {"program folder read-only", [](Disk& d, Scan&) { d.readOnlyFolders.push_back(d.programDir); }, "", nullptr,
     true, "C:\\Users\\p\\AppData\\Local\\Halvorn\\备份"},
};

void PrintTo(const Trouble& trouble, std::ostream* out) { *out << trouble.name; }

class HealthCleaningTrouble : public ::testing::TestWithParam<Trouble> {};

TEST_P(HealthCleaningTrouble, OnlyWhatIsOnDiskCountsAndTheOtherFilesAreStillCleaned) {
    const Trouble& t = GetParam();
    Disk disk;
    Scan scan = scanGameFolder(disk, kGame);
    t.arrange(disk, scan);
    const auto before = disk.files;
    const bool autoexecFails = !t.reasonPart.empty();

    const CleaningOutcome outcome = cleanFindings(disk, scan, tickedByDefault(scan));

    const std::string folder = std::string(t.backupPlace) + "\\20261213-101500";
    EXPECT_EQ(outcome.backupFolder, folder);
    ASSERT_EQ(outcome.files.size(), 3u);
    EXPECT_EQ(outcome.files[0].file, "cstrike\\autoexec.cfg");
    EXPECT_EQ(outcome.files[0].ok, !autoexecFails);
    EXPECT_NE(outcome.files[0].reason.find(t.reasonPart), std::string::npos) << outcome.files[0].reason;
    for (const std::string& path : {kUserconfig, kMenu}) EXPECT_EQ(str(disk.files.at(path)), kCleaned.at(path));
    EXPECT_EQ(outcome.removed(), autoexecFails ? 2 : 3);

    if (autoexecFails) {
        auto it = disk.files.find(kAutoexec);
        if (before.count(kAutoexec)) {
            EXPECT_EQ(it->second, before.at(kAutoexec)) << "left exactly as it was";
        }
        EXPECT_EQ(recordedFiles(disk, folder), (std::vector<std::string>{kUserconfig, kMenu}))
            << "undo must not touch a file the cleaning did not change";
        const std::string message = cleaningMessage(outcome);
        EXPECT_EQ(message.rfind("已清理 2 处。", 0), 0u) << message;
        EXPECT_NE(message.find("cstrike\\autoexec.cfg\r\n"), std::string::npos) << message;
        if (t.advice) {
            EXPECT_NE(message.find(t.advice), std::string::npos) << message;
        }
    } else {
        EXPECT_EQ(str(disk.files.at(kAutoexec)), kCleaned.at(kAutoexec));
    }
    EXPECT_EQ(disk.files.count(folder + "\\cstrike\\autoexec.cfg") > 0, t.backupExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HealthCleaningTrouble, ::testing::ValuesIn(kTroubles),
                         [](const ::testing::TestParamInfo<Trouble>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(HealthCleaning, NoPlaceForABackupMeansNoChange) {
    Disk disk;
    disk.readOnlyFolders = {disk.programDir, disk.roots.localAppData};
    const auto before = disk.files;
    const Scan scan = scanGameFolder(disk, kGame);

    const CleaningOutcome outcome = cleanFindings(disk, scan, tickedByDefault(scan));

    EXPECT_EQ(disk.files, before);
    EXPECT_EQ(outcome.removed(), 0);
    EXPECT_TRUE(outcome.backupFolder.empty());
    for (const FileOutcome& file : outcome.files) {
        EXPECT_FALSE(file.ok);
        EXPECT_EQ(file.reason, "无法建立备份文件夹：拒绝访问。");
    }
    EXPECT_NE(cleaningMessage(outcome).find("建议："), std::string::npos) << cleaningMessage(outcome);
}

TEST(HealthCleaning, NothingTickedOrNothingCleanableTouchesNothing) {
    Disk disk;
    const Scan scan = scanGameFolder(disk, kGame);
    std::vector<std::size_t> notCleanable = {scan.findings.size(), scan.findings.size() + 7};
    const auto before = disk.files;
    for (const auto& ticked : {std::vector<std::size_t>{}, notCleanable}) {
        const CleaningOutcome outcome = cleanFindings(disk, scan, ticked);
        EXPECT_TRUE(outcome.files.empty());
        EXPECT_EQ(cleaningMessage(outcome), "没有选中可以清理的项目。");
    }
    EXPECT_EQ(disk.files, before) << "not even a backup folder";
}

TEST(HealthCleaning, ABackupIsNeverOverwritten) {
    Disk disk;
    struct Step {
        const char* clock;
        const char* folder;  // the folder the cleaning must choose
    };
    // Twice in one second, then after the clock went back an hour (the end
    // of summer time): each gets a folder of its own, newer than the rest.
    const Step steps[] = {{"20261213-101500", "20261213-101500"},
                          {"20261213-101500", "20261213-101500-2"},
                          {"20261213-091500", "20261213-101500-3"}};
    std::map<std::string, Bytes> backupsSoFar;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.folder);
        disk.files[kAutoexec] = FakePlatform::bytes(std::string("connect 1.1.1.1\n// ") + step.folder + "\n");
        disk.localTime = step.clock;
        const Scan scan = scanGameFolder(disk, kGame);
        const CleaningOutcome outcome = cleanFindings(disk, scan, {0});
        EXPECT_EQ(outcome.backupFolder, kBackups + "\\" + step.folder);
        for (const auto& [path, content] : backupsSoFar) EXPECT_EQ(disk.files.at(path), content) << path;
        for (const auto& [path, content] : disk.files)
            if (path.rfind(kBackups, 0) == 0) backupsSoFar[path] = content;
        ASSERT_TRUE(lastCleaning(disk, kGame).has_value());
        EXPECT_EQ(lastCleaning(disk, kGame)->folder, kBackups + "\\" + step.folder);
    }
}

// Cleaning then undo over several fixtures: the undo gives back every byte
// and every attribute, after keeping what was there before it.
TEST(HealthUndo, PutsBackEveryByteAndAttributeAfterKeepingTheCurrentState) {
    Disk disk;
    const auto original = disk.files;
    const auto originalAttributes = disk.attributes;
    EXPECT_FALSE(canUndoLastCleaning(disk, kGame));
    const Scan scan = scanGameFolder(disk, kGame);
    std::vector<std::size_t> everything(scan.findings.size());
    for (std::size_t i = 0; i < everything.size(); ++i) everything[i] = i;
    ASSERT_EQ(cleanFindings(disk, scan, everything).removed(), 4);
    ASSERT_TRUE(canUndoLastCleaning(disk, kGame));

    // The player adds a line to a cleaned file before the undo: it stays,
    // and the removed command goes back to its own line.
    disk.files[kUserconfig] = FakePlatform::bytes("sensitivity 2\n// \xB7\xB4\xBF\xD6\nname me\n");
    const auto afterCleaning = disk.files;
    const std::map<std::string, Bytes> expected = {
        {kUserconfig, FakePlatform::bytes("sensitivity 2; connect 5.6.7.8\n// \xB7\xB4\xBF\xD6\nname me\n")}};
    disk.localTime = "20261213-101700";

    const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});

    const std::string before = kBackups + "\\20261213-101700";
    EXPECT_EQ(outcome.backupFolder, before);
    ASSERT_EQ(outcome.files.size(), 4u) << outcome.refused;
    for (const FileOutcome& file : outcome.files) EXPECT_TRUE(file.ok) << file.file << ": " << file.reason;
    for (const std::string& path : {kAutoexec, kUserconfig, kMenu, kBrowser}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(disk.files.at(path), expected.count(path) ? expected.at(path) : original.at(path));
        const auto was = originalAttributes.find(path);
        EXPECT_EQ(disk.fileAttributes(path), was == originalAttributes.end() ? FileAttributes{} : was->second);
        EXPECT_EQ(disk.files.at(before + "\\" + path.substr(kGame.size() + 1)), afterCleaning.at(path))
            << "what was there before the undo is kept";
    }
    EXPECT_FALSE(canUndoLastCleaning(disk, kGame)) << "a cleaning is undone once";
    EXPECT_TRUE(undoLastCleaning(disk, kGame, {}).files.empty());

    const std::string message = undoMessage(outcome);
    EXPECT_EQ(message.rfind("已撤销上次清理", 0), 0u) << message;
    EXPECT_NE(message.find(before), std::string::npos) << message;
    EXPECT_NE(message.find("cstrike\\userconfig.cfg"), std::string::npos) << message;
    EXPECT_EQ(undoMessage(UndoOutcome{}), "没有可以撤销的清理。");
}

TEST(HealthUndo, AVirtualStoreCopyRoundTripsAndStaysApartInTheBackup) {
    FakePlatform disk;
    const std::string game = "C:\\Program Files\\CS16";
    disk.roots = {{"C:\\Program Files"}, "C:\\Users\\p\\AppData\\Local"};
    const std::string store = "C:\\Users\\p\\AppData\\Local\\VirtualStore\\Program Files\\CS16";
    const std::string file = "cstrike\\userconfig.cfg";
    const Bytes inGame = FakePlatform::bytes("connect 1.1.1.1\r\n");
    const Bytes inStore = FakePlatform::bytes("name x\r\nconnect 2.2.2.2\r\n");
    disk.files[game + "\\" + file] = inGame;
    disk.files[store + "\\" + file] = inStore;
    disk.attributes[store + "\\" + file] = FileAttributes{false, true, false, false};
    disk.readOnlyFolders = {"C:\\Program Files"};  // the program runs without elevation
    disk.failingWrites[game + "\\" + file] = FileResult::failure("拒绝访问。", 5);

    const Scan scan = scanGameFolder(disk, game);
    ASSERT_EQ(scan.findings.size(), 2u);
    const CleaningOutcome cleaned = cleanFindings(disk, scan, {0, 1});
    EXPECT_EQ(cleaned.removed(), 1);
    EXPECT_EQ(str(disk.files.at(store + "\\" + file)), "name x\r\n");
    const std::string folder = kBackups + "\\20261213-101500";
    EXPECT_EQ(disk.files.at(folder + "\\VirtualStore\\" + file), inStore);
    EXPECT_EQ(disk.files.at(folder + "\\" + file), inGame) << "backed up before the write was refused";
    const std::string message = cleaningMessage(cleaned);
    EXPECT_NE(message.find("cstrike\\userconfig.cfg（VirtualStore）：1 处"), std::string::npos) << message;
    EXPECT_NE(message.find("建议："), std::string::npos) << message;

    disk.localTime = "20261213-101501";
    const UndoOutcome undone = undoLastCleaning(disk, game, {});
    ASSERT_EQ(undone.files.size(), 1u);
    EXPECT_EQ(undone.files[0].file, "cstrike\\userconfig.cfg（VirtualStore）");
    EXPECT_EQ(disk.files.at(store + "\\" + file), inStore);
    EXPECT_EQ(disk.fileAttributes(store + "\\" + file), (FileAttributes{false, true, false, false}));
    EXPECT_EQ(disk.files.at(game + "\\" + file), inGame);
}

TEST(HealthUndo, AFileTheGameHoldsIsReportedAndTheUndoCanBeFinishedLater) {
    Disk disk;
    const auto original = disk.files;
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, tickedByDefault(scan));
    disk.failingWrites[kAutoexec] = kHeld;
    disk.localTime = "20261213-101600";

    const UndoOutcome partly = undoLastCleaning(disk, kGame, {});
    ASSERT_EQ(partly.files.size(), 3u);
    EXPECT_FALSE(partly.files[0].ok);
    EXPECT_EQ(partly.files[0].code, 32u);
    EXPECT_EQ(disk.files.at(kUserconfig), original.at(kUserconfig));
    const std::string message = undoMessage(partly);
    EXPECT_NE(message.find("以下文件未能恢复："), std::string::npos) << message;
    EXPECT_NE(message.find("建议：文件正被游戏（或其他程序）占用，请先退出游戏"), std::string::npos) << message;
    EXPECT_TRUE(canUndoLastCleaning(disk, kGame)) << "the rest can still be put back";

    disk.failingWrites.clear();
    disk.localTime = "20261213-101700";
    const UndoOutcome rest = undoLastCleaning(disk, kGame, {});
    for (const FileOutcome& file : rest.files) EXPECT_TRUE(file.ok) << file.file;
    for (const std::string& path : {kAutoexec, kUserconfig, kMenu}) EXPECT_EQ(disk.files.at(path), original.at(path));
    EXPECT_EQ(disk.fileAttributes(kAutoexec), kHijacked);
    EXPECT_FALSE(canUndoLastCleaning(disk, kGame));
}

TEST(HealthUndo, NeverWritesThroughALinkPutInTheFilesPlace) {
    Disk disk;
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, tickedByDefault(scan));
    disk.attributes[kAutoexec].reparsePoint = true;
    const Bytes link = disk.files.at(kAutoexec);
    disk.log.clear();

    const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});

    ASSERT_EQ(outcome.files.size(), 3u);
    EXPECT_FALSE(outcome.files[0].ok);
    EXPECT_NE(outcome.files[0].reason.find("链接"), std::string::npos) << outcome.files[0].reason;
    EXPECT_TRUE(outcome.files[1].ok);
    EXPECT_EQ(disk.files.at(kAutoexec), link);
    for (const std::string& step : disk.log) EXPECT_EQ(step.find(" " + kAutoexec), std::string::npos) << step;
    EXPECT_TRUE(canUndoLastCleaning(disk, kGame));
}

TEST(HealthUndo, TheLastCleaningIsKnownAfterARestart) {
    Disk disk;
    const auto original = disk.files;
    {
        const Scan scan = scanGameFolder(disk, kGame);
        cleanFindings(disk, scan, tickedByDefault(scan));
    }
    // A new program over the same disk: only the files carry over.
    auto restarted = [&disk] {
        Disk again;
        again.files = disk.files;
        again.attributes = disk.attributes;
        again.folders = disk.folders;
        again.localTime = "20261214-080000";
        return again;
    };
    Disk second = restarted();
    EXPECT_TRUE(canUndoLastCleaning(second, kGame));
    EXPECT_EQ(undoLastCleaning(second, kGame, {}).files.size(), 3u);
    EXPECT_EQ(second.files.at(kAutoexec), original.at(kAutoexec));
    disk.files = second.files;
    disk.folders = second.folders;
    Disk third = restarted();
    EXPECT_FALSE(canUndoLastCleaning(third, kGame)) << "undone stays undone";
}

// A game write between the cleaning's read and its rename wins: the
// cleaning replaces only the bytes it read and backed up, for the
// player's cleaning and the undo alike.
TEST(HealthCleaning, AGameWriteBetweenReadAndRenameStandsAndLosesNothing) {
    Disk disk;
    const Bytes gameWrote = FakePlatform::bytes("echo game\r\nconnect 9.9.9.9\r\n");
    auto writeOnce = [&disk, gameWrote, done = false](const std::string& path) mutable {
        if (path != kAutoexec || done) return;
        done = true;
        disk.files[kAutoexec] = gameWrote;
    };
    disk.beforeRename = writeOnce;
    const Scan scan = scanGameFolder(disk, kGame);
    const CleaningOutcome outcome = cleanFindings(disk, scan, tickedByDefault(scan));

    EXPECT_EQ(disk.files.at(kAutoexec), gameWrote) << "the game's write stands";
    ASSERT_EQ(outcome.files.size(), 3u);
    EXPECT_FALSE(outcome.files[0].ok);
    EXPECT_TRUE(outcome.files[0].changed) << "told as changed since the scan";
    EXPECT_EQ(str(disk.files.at(kUserconfig)), kCleaned.at(kUserconfig)) << "the others are cleaned";
    const std::vector<std::string> recorded = recordedFiles(disk, outcome.backupFolder);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), kAutoexec), 0) << "undo must not put back what it never replaced";

    // The undo's own replace: a write of the game's in between stands too.
    const Bytes gameAgain = FakePlatform::bytes("sensitivity 9\n");
    disk.beforeRename = [&disk, gameAgain](const std::string& path) {
        if (path == kUserconfig) disk.files[kUserconfig] = gameAgain;
    };
    disk.localTime = "20261213-101600";
    const UndoOutcome undone = undoLastCleaning(disk, kGame, {});
    EXPECT_EQ(disk.files.at(kUserconfig), gameAgain);
    bool told = false;
    for (const FileOutcome& file : undone.files) told = told || (file.path == kUserconfig && !file.ok);
    EXPECT_TRUE(told) << undoMessage(undone);
    EXPECT_TRUE(canUndoLastCleaning(disk, kGame)) << "not every file went back";
}

// After the cleaning the game rewrote the file: the undo puts back only
// the removed lines among the same neighbours, or refuses and writes
// nothing at all.
TEST(HealthUndo, AfterTheGameRewroteAFileOnlyTheRemovedLinesGoBackOrNothingDoes) {
    struct Case {
        const char* name;
        std::string now;       // the autoexec the game left after the cleaning
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"as the cleaning left it: the whole file", "echo hi\r\nbind w +forward\r\n",
         "echo hi\r\nconnect 1.2.3.4:27015\r\nbind w +forward\r\n"},
        {"a line added at the end stays", "echo hi\r\nbind w +forward\r\nname me\r\n",
         "echo hi\r\nconnect 1.2.3.4:27015\r\nbind w +forward\r\nname me\r\n"},
        {"a line added at the top stays", "fps_max 100\r\necho hi\r\nbind w +forward\r\n",
         "fps_max 100\r\necho hi\r\nconnect 1.2.3.4:27015\r\nbind w +forward\r\n"},
        {"a neighbour gone: no sure place", "bind w +forward\r\nname me\r\n", nullptr},
        {"the neighbours twice: no single place", "echo hi\r\nbind w +forward\r\necho hi\r\nbind w +forward\r\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk;
        const Scan scan = scanGameFolder(disk, kGame);
        cleanFindings(disk, scan, tickedByDefault(scan));
        disk.files[kAutoexec] = FakePlatform::bytes(c.now);
        const auto beforeUndo = disk.files;
        disk.localTime = "20261213-101600";

        const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});

        if (c.expected) {
            EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
            EXPECT_EQ(str(disk.files.at(kAutoexec)), c.expected);
            EXPECT_FALSE(canUndoLastCleaning(disk, kGame));
        } else {
            EXPECT_TRUE(outcome.files.empty());
            auto written = disk.files;
            written.erase(kBackups + "\\" + kUndoneListName);  // notes the try, which pruning heeds
            EXPECT_EQ(written, beforeUndo) << "nothing written, no file of the cleaning";
            EXPECT_NE(outcome.refused.find("cstrike\\autoexec.cfg"), std::string::npos) << outcome.refused;
            EXPECT_NE(outcome.refused.find("找不到唯一的位置"), std::string::npos) << outcome.refused;
            EXPECT_TRUE(canUndoLastCleaning(disk, kGame));
        }
    }
}

// An elevated run restricted its backup folder; a normal run cannot mark
// it undone there. The undo is noted elsewhere, once, and the next undo
// reaches the older cleaning, across a restart too.
TEST(HealthUndo, AMarkThatCannotBeWrittenInItsFolderNeverJamsTheUndo) {
    Disk disk;
    const auto original = disk.files;
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, {0});  // the player's own: autoexec's connect
    disk.localTime = "20261213-101600";
    const Scan again = scanGameFolder(disk, kGame);
    cleanFindings(disk, again, tickedByDefault(again), BackupKind::Automatic);
    const std::string newest = kBackups + "\\20261213-101600";
    ASSERT_EQ(lastCleaning(disk, kGame)->folder, newest);
    disk.readOnlyFolders = {newest};

    disk.localTime = "20261213-101700";
    const UndoOutcome first = undoLastCleaning(disk, kGame, {});
    for (const FileOutcome& file : first.files) EXPECT_TRUE(file.ok) << file.file << ": " << file.reason;
    EXPECT_TRUE(first.notMarked.empty()) << first.notMarked;
    EXPECT_TRUE(isUndone(disk, newest));

    Disk restarted;
    restarted.files = disk.files;
    restarted.folders = disk.folders;
    restarted.attributes = disk.attributes;
    restarted.readOnlyFolders = disk.readOnlyFolders;
    restarted.localTime = "20261214-080000";
    ASSERT_TRUE(lastCleaning(restarted, kGame).has_value());
    EXPECT_EQ(lastCleaning(restarted, kGame)->folder, kBackups + "\\20261213-101500") << "the player's own is next";
    const UndoOutcome second = undoLastCleaning(restarted, kGame, {});
    ASSERT_EQ(second.files.size(), 1u);
    EXPECT_TRUE(second.files[0].ok) << second.files[0].reason;
    EXPECT_EQ(restarted.files.at(kAutoexec), original.at(kAutoexec));
    EXPECT_FALSE(canUndoLastCleaning(restarted, kGame));
}

// A newer cleaning of another game folder is not in the way of this one's.
TEST(HealthUndo, AnotherFoldersNewerCleaningIsNeitherTriedNorInTheWay) {
    Disk disk;
    const auto original = disk.files;
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, tickedByDefault(scan));
    const std::string other = "E:\\Games\\CS16";
    disk.files[other + "\\cstrike.exe"] = FakePlatform::bytes("MZ");
    disk.files[other + "\\cstrike\\autoexec.cfg"] = FakePlatform::bytes("connect 8.8.8.8\r\n");
    disk.localTime = "20261213-101600";
    const Scan there = scanGameFolder(disk, other);
    cleanFindings(disk, there, tickedByDefault(there), BackupKind::Automatic);
    const auto cleanedThere = disk.files.at(other + "\\cstrike\\autoexec.cfg");

    disk.localTime = "20261213-101700";
    const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});
    EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
    ASSERT_EQ(outcome.files.size(), 3u);
    for (const FileOutcome& file : outcome.files) EXPECT_TRUE(file.ok) << file.file << ": " << file.reason;
    EXPECT_EQ(disk.files.at(kAutoexec), original.at(kAutoexec));
    EXPECT_EQ(disk.files.at(other + "\\cstrike\\autoexec.cfg"), cleanedThere);
    EXPECT_EQ(otherCleanedFolders(disk, kGame), std::vector<std::string>{other});
    EXPECT_TRUE(canUndoLastCleaning(disk, other)) << "still there for that folder";
}

// Each place the interception took out is a row of its own, found from
// the backups after a restart too; one put back alone comes back alone,
// and a later undo of the cleaning puts back only the rest.
TEST(HealthPutBack, OneRowTheInterceptionTookOutComesBackAloneAndTheUndoPutsBackTheRest) {
    Disk disk;
    disk.files[kAutoexec] = FakePlatform::bytes("echo hi\r\nconnect 1.1.1.1\r\nname me\r\nconnect 2.2.2.2\r\n");
    disk.attributes.erase(kAutoexec);
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, tickedByDefault(scan), BackupKind::Automatic);
    ASSERT_EQ(str(disk.files.at(kAutoexec)), "echo hi\r\nname me\r\n");
    // The game saved the file since.
    disk.files[kAutoexec] = FakePlatform::bytes("fps_max 100\r\necho hi\r\nname me\r\n");

    Disk restarted;
    restarted.files = disk.files;
    restarted.folders = disk.folders;
    restarted.localTime = "20261214-080000";
    const std::vector<TakenOut> rows = takenOutByInterception(restarted, kGame);
    std::vector<std::string> contents;
    for (const TakenOut& row : rows) contents.push_back(row.file + " | " + row.content);
    ASSERT_NE(std::find(contents.begin(), contents.end(), "cstrike\\autoexec.cfg | connect 2.2.2.2"), contents.end());
    ASSERT_NE(std::find(contents.begin(), contents.end(), "cstrike\\autoexec.cfg | connect 1.1.1.1"), contents.end());
    EXPECT_TRUE(takenOutByInterception(restarted, "E:\\Other").empty()) << "another folder's are not listed";
    const TakenOut second = rows[std::find(contents.begin(), contents.end(), "cstrike\\autoexec.cfg | connect 2.2.2.2") -
                                 contents.begin()];

    const UndoOutcome outcome = putBackTakenOut(restarted, kGame, {}, {second});
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_TRUE(outcome.files[0].ok) << outcome.files[0].reason;
    EXPECT_EQ(str(restarted.files.at(kAutoexec)), "fps_max 100\r\necho hi\r\nname me\r\nconnect 2.2.2.2\r\n");
    EXPECT_EQ(str(restarted.files.at(kUserconfig)), kCleaned.at(kUserconfig)) << "the rest stay out";
    ASSERT_FALSE(outcome.backupFolder.empty());
    EXPECT_EQ(str(restarted.files.at(outcome.backupFolder + "\\cstrike\\autoexec.cfg")),
              "fps_max 100\r\necho hi\r\nname me\r\n")
        << "what was there before is kept";
    EXPECT_EQ(putBackMessage(outcome).rfind("已恢复所选", 0), 0u) << putBackMessage(outcome);
    EXPECT_EQ(takenOutByInterception(restarted, kGame).size(), rows.size() - 1) << "put back: no longer listed";

    restarted.localTime = "20261214-080100";
    const UndoOutcome undone = undoLastCleaning(restarted, kGame, {});
    EXPECT_TRUE(undone.refused.empty()) << undone.refused;
    for (const FileOutcome& file : undone.files) EXPECT_TRUE(file.ok) << file.file << ": " << file.reason;
    EXPECT_EQ(str(restarted.files.at(kAutoexec)),
              "fps_max 100\r\necho hi\r\nconnect 1.1.1.1\r\nname me\r\nconnect 2.2.2.2\r\n");
    EXPECT_TRUE(takenOutByInterception(restarted, kGame).empty()) << "undone: nothing left taken out";
}

// Pruning keeps a cleaning whose undo is not finished, takes the before-undo
// folders with the cleanings they belong to, and never touches the player's.
TEST(HealthPruning, KeepsAHalfUndoneCleaningAndTakesBeforeUndoFoldersWithTheirCleaning) {
    Disk disk;
    const std::string kOwn = kBackups + "\\20261213-100000";
    const std::string kHalf = kBackups + "\\20261213-100001";
    const std::string kUndone = kBackups + "\\20261213-100002";
    auto cleanAt = [&](const std::string& time, BackupKind kind, const std::string& hijack) {
        disk.localTime = time;
        disk.files[kAutoexec] = FakePlatform::bytes(hijack);
        const Scan scan = scanGameFolder(disk, kGame);
        cleanFindings(disk, scan, {0}, kind);
    };
    cleanAt("20261213-100000", BackupKind::Cleaning, "connect 1.1.1.1\r\n");
    // The player's own, undone: its before-undo folder is his too.
    disk.localTime = "20261213-100000";
    undoLastCleaning(disk, kGame, {});
    cleanAt("20261213-100001", BackupKind::Automatic, "connect 2.2.2.2\r\n");
    disk.failingWrites[kAutoexec] = kHeld;
    undoLastCleaning(disk, kGame, {});  // half undone: the game held the file
    disk.failingWrites.clear();
    disk.files[kAutoexec] = FakePlatform::bytes("connect 3.3.3.3\r\n");
    disk.localTime = "20261213-100002";
    {
        const Scan scan = scanGameFolder(disk, kGame);
        cleanFindings(disk, scan, {0}, BackupKind::Automatic);
    }
    undoLastCleaning(disk, kGame, {});  // undone whole, with its before-undo folder
    std::map<std::string, std::string> beforeUndo;  // before-undo folder -> cleaning
    for (const std::string& name : disk.listFolders(kBackups)) {
        const auto record = recordIn(disk, kBackups + "\\" + name);
        if (record && record->kind == BackupKind::BeforeUndo) beforeUndo[kBackups + "\\" + name] = record->of;
    }
    ASSERT_EQ(beforeUndo.size(), 3u);
    for (int i = 0; i < static_cast<int>(kAutomaticBackupsKept); ++i)
        cleanAt("20261214-" + std::to_string(100000 + i), BackupKind::Automatic,
                "connect 4.4.4." + std::to_string(i) + "\r\n");

    pruneAutomaticBackups(disk);

    auto there = [&](const std::string& folder) { return disk.folderExists(folder); };
    EXPECT_TRUE(there(kOwn)) << "the player's own";
    EXPECT_TRUE(there(kHalf)) << "its undo is not finished";
    EXPECT_FALSE(there(kUndone)) << "undone and beyond the newest kept";
    for (const auto& [folder, of] : beforeUndo) EXPECT_EQ(there(folder), of != kUndone) << folder << " of " << of;
}

TEST(UndoTargets, OnlyFilesTheHealthCheckReadsAndNeverCode) {
    struct Case {
        std::string relative;
        bool restorable;
    };
    const Case cases[] = {
        {"cstrike\\autoexec.cfg", true},
        {"CSTRIKE\\AUTOEXEC.CFG", true},
        {"valve\\valve.rc", true},
        {"cstrike\\hw\\opengl.cfg", true},  // the rule's wildcard
        {"cstrike_schinese\\resource\\GameMenu.res", true},
        {"platform\\config\\MasterServers.vdf", true},
        {"platform\\config\\ServerBrowser.vdf", true},
        {"cstrike\\hw\\sub\\opengl.cfg", false},  // a wildcard stands for a name, not folders
        {"cstrike\\hw\\d3d.cfg.exe", false},
        {"cstrike.exe", false},
        {"hl.exe", false},
        {"hw.dll", false},
        {"cstrike\\cl_dlls\\client.dll", false},
        {"mod.asi", false},  // a module the health check finds, never writes
        {"mssmp3.flt", false},
        {"cstrike\\liblist.gam", false},
        {"..\\cstrike\\autoexec.cfg", false},
        {"cstrike\\..\\cstrike\\autoexec.cfg", false},
        {".\\cstrike\\autoexec.cfg", false},
        {"cstrike\\autoexec.cfg.", false},  // Windows would drop the dot: another name
        {"cstrike\\autoexec.cfg ", false},
        {"cstrike\\autoexec.cfg:stream", false},
        {"C:\\cstrike\\autoexec.cfg", false},
        {"\\cstrike\\autoexec.cfg", false},
        {"cstrike\\\\autoexec.cfg", false},
        {"cstrike/autoexec.cfg", false},
        {"cstrike\\*.cfg", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mayRestore(c.relative, {}), c.restorable) << c.relative;

    // What the startup scripts reach by exec is read as well.
    const std::vector<std::string> reached = {"cstrike\\ads.cfg", "cstrike\\run.exe", "..\\x.cfg", "cstrike\\x.dll"};
    EXPECT_TRUE(mayRestore("cstrike\\ADS.cfg", reached));
    EXPECT_FALSE(mayRestore("cstrike\\ads.cfg", {}));
    for (const char* code : {"cstrike\\run.exe", "..\\x.cfg", "cstrike\\x.dll"}) EXPECT_FALSE(mayRestore(code, reached)) << code;
}

// A backup folder as a planted or edited record would have it: the lines
// as today's version writes them (no folder of the game in them), and a
// saved file for each.
void plantRecord(Disk& disk, const std::string& folder, const std::vector<BackupEntry>& entries) {
    BackupRecord record;
    record.entries = entries;
    disk.folders.push_back(folder);
    disk.files[folder + "\\" + kRecordName] = FakePlatform::bytes(recordText(record));
    for (const BackupEntry& entry : entries)
        disk.files[folder + "\\" + entry.relative] = FakePlatform::bytes("planted\r\n");
}

TEST(HealthUndo, APlantedRecordCanOnlyPutFilesBackWhereACleaningCouldHaveWrittenThem) {
    Disk disk;
    disk.roots.protectedFolders = {"C:\\Program Files"};
    const std::string hosts = "C:\\Windows\\System32\\drivers\\etc\\hosts";
    disk.files[hosts] = FakePlatform::bytes("127.0.0.1 localhost\r\n");
    disk.files[kGame + "\\hw.dll"] = FakePlatform::bytes("MZ");
    disk.files[kGame + "\\cstrike\\liblist.gam"] = FakePlatform::bytes("game \"CS\"\r\n");
    const auto before = disk.files;
    const std::string folder = kBackups + "\\20261213-101500";
    struct Planted {
        BackupEntry entry;
        const char* reasonPart;  // nullptr: put back
    };
    const Planted planted[] = {
        {{{}, "cstrike\\autoexec.cfg", hosts}, "原位置与当前选择的游戏文件夹不符"},
        {{{}, "cstrike\\userconfig.cfg", "D:\\CS16\\cstrike\\..\\..\\Windows\\win.ini"}, "不符"},
        {{{}, "cstrike.exe", kGame + "\\cstrike.exe"}, "不是体检检查的文件"},
        {{{}, "hw.dll", kGame + "\\hw.dll"}, "不是体检检查的文件"},
        {{{}, "cstrike\\liblist.gam", kGame + "\\cstrike\\liblist.gam"}, "不是体检检查的文件"},
        {{{}, "cstrike\\autoexec.cfg.", kGame + "\\cstrike\\autoexec.cfg."}, "不是体检检查的文件"},
        // The game is not under a protected folder: it has no VirtualStore twin.
        {{{}, "VirtualStore\\cstrike\\config.cfg", "C:\\Users\\p\\AppData\\Local\\VirtualStore\\CS16\\cstrike\\config.cfg"},
         "不是体检检查的文件"},
        // The record only confirms; case is no difference on Windows.
        {{{}, "cstrike\\resource\\GameMenu.res", "d:\\cs16\\CSTRIKE\\resource\\gamemenu.res"}, nullptr},
    };
    std::vector<BackupEntry> entries;
    for (const Planted& p : planted) entries.push_back(p.entry);
    plantRecord(disk, folder, entries);
    ASSERT_TRUE(canUndoLastCleaning(disk, kGame));
    disk.localTime = "20261213-101600";

    const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});

    ASSERT_EQ(outcome.files.size(), std::size(planted));
    for (std::size_t i = 0; i < std::size(planted); ++i) {
        SCOPED_TRACE(planted[i].entry.relative);
        const FileOutcome& file = outcome.files[i];
        EXPECT_EQ(file.ok, planted[i].reasonPart == nullptr) << file.reason;
        if (planted[i].reasonPart) {
            EXPECT_NE(file.reason.find(planted[i].reasonPart), std::string::npos) << file.reason;
        }
    }
    EXPECT_EQ(str(disk.files.at(kMenu)), "planted\r\n") << "the one entry a cleaning could have made";
    for (const std::string& untouched : {hosts, kAutoexec, kUserconfig, kGame + "\\cstrike.exe", kGame + "\\hw.dll",
                                         kGame + "\\cstrike\\liblist.gam"})
        EXPECT_EQ(disk.files.at(untouched), before.at(untouched)) << untouched;
    for (const auto& [path, within] : disk.withins) {
        if (path.rfind(kGame, 0) == 0) {
            EXPECT_EQ(within, kGame) << path;
        }
    }
    const std::string message = undoMessage(outcome);
    EXPECT_NE(message.find(hosts), std::string::npos) << "the disagreeing original is named: " << message;
    EXPECT_NE(message.find("cstrike.exe"), std::string::npos) << message;
    EXPECT_TRUE(canUndoLastCleaning(disk, kGame)) << "not every file went back";
}

TEST(HealthUndo, FilesGoBackOnlyIntoTheGameFolderChosenNow) {
    Disk disk;
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, tickedByDefault(scan));
    const std::string other = "E:\\CS16";
    disk.files[other + "\\cstrike\\autoexec.cfg"] = FakePlatform::bytes("echo mine\r\n");
    const auto afterCleaning = disk.files;
    disk.localTime = "20261213-101600";

    // Another folder's cleaning is not tried there, but named.
    const UndoOutcome elsewhere = undoLastCleaning(disk, other, {});
    EXPECT_TRUE(elsewhere.files.empty());
    EXPECT_TRUE(elsewhere.refused.empty()) << elsewhere.refused;
    EXPECT_FALSE(canUndoLastCleaning(disk, other));
    EXPECT_EQ(otherCleanedFolders(disk, other), std::vector<std::string>{kGame});
    EXPECT_EQ(disk.files, afterCleaning) << "nothing written, not even a backup of the other folder";

    const UndoOutcome none = undoLastCleaning(disk, "", {});
    EXPECT_TRUE(none.files.empty());
    EXPECT_EQ(undoMessage(none), none.refused);
    EXPECT_NE(none.refused.find("请先选择正确的游戏文件夹"), std::string::npos) << none.refused;
    EXPECT_EQ(disk.files, afterCleaning);

    // A trailing separator on the chosen folder is the same folder.
    const UndoOutcome back = undoLastCleaning(disk, kGame + "\\", {});
    for (const FileOutcome& file : back.files) EXPECT_TRUE(file.ok) << file.file << ": " << file.reason;
    EXPECT_FALSE(canUndoLastCleaning(disk, kGame));
}

TEST(HealthUndo, AFileReachedByExecGoesBackOnlyWhenTheScanReachesIt) {
    Disk disk;
    const std::string ads = kGame + "\\cstrike\\ads.cfg";
    disk.files[ads] = FakePlatform::bytes("connect 1.2.3.4\r\n");
    plantRecord(disk, kBackups + "\\20261213-101500", {{{}, "cstrike\\ads.cfg", ads}});
    disk.localTime = "20261213-101600";

    const UndoOutcome unreached = undoLastCleaning(disk, kGame, {});
    ASSERT_EQ(unreached.files.size(), 1u);
    EXPECT_FALSE(unreached.files[0].ok);
    EXPECT_EQ(str(disk.files.at(ads)), "connect 1.2.3.4\r\n");

    disk.localTime = "20261213-101700";
    const UndoOutcome reached = undoLastCleaning(disk, kGame, {"cstrike\\ads.cfg"});
    ASSERT_EQ(reached.files.size(), 1u);
    EXPECT_TRUE(reached.files[0].ok) << reached.files[0].reason;
    EXPECT_EQ(str(disk.files.at(ads)), "planted\r\n");
}

// An elevated run must not let an ordinary program's record steer it: it
// undoes only from a folder whose every item only administrators could
// have written, and checks before it reads the record it uses.
TEST(HealthUndo, AnElevatedRunUndoesOnlyFromABackupOnlyAdministratorsCouldHaveWritten) {
    const std::string folder = kBackups + "\\20261213-101500";
    struct Case {
        const char* name;
        bool elevated;
        std::vector<std::string> administratorsOnly, othersMayWrite;
        bool undone;
    };
    const Case cases[] = {
        {"not elevated: nothing to check", false, {}, {}, true},
        {"elevated, a folder the player may write", true, {}, {}, false},
        {"elevated, administrators' alone", true, {kBackups}, {}, true},
        {"elevated, but the record is the player's", true, {kBackups}, {folder + "\\" + kRecordName}, false},
        {"elevated, but a saved file is the player's", true, {kBackups}, {folder + "\\cstrike\\autoexec.cfg"}, false},
        {"elevated, but a folder inside is the player's", true, {kBackups}, {folder + "\\cstrike"}, false},
        {"elevated, the folder itself is the player's", true, {kBackups}, {folder}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk;
        const auto original = disk.files;
        const Scan scan = scanGameFolder(disk, kGame);
        cleanFindings(disk, scan, tickedByDefault(scan));
        const auto afterCleaning = disk.files;
        disk.runsElevated = c.elevated;
        disk.administratorsOnly = c.administratorsOnly;
        disk.othersMayWrite = c.othersMayWrite;
        disk.localTime = "20261213-101600";

        const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});

        if (c.undone) {
            ASSERT_EQ(outcome.files.size(), 3u);
            for (const FileOutcome& file : outcome.files) EXPECT_TRUE(file.ok) << file.reason;
            EXPECT_EQ(disk.files.at(kAutoexec), original.at(kAutoexec));
            EXPECT_EQ(disk.trustAsked.empty(), !c.elevated);
        } else {
            EXPECT_TRUE(outcome.files.empty());
            EXPECT_EQ(disk.files, afterCleaning) << "nothing read from it was written";
            const std::string message = undoMessage(outcome);
            EXPECT_NE(message.find("管理员身份运行"), std::string::npos) << message;
            EXPECT_NE(message.find(folder), std::string::npos) << message;
            EXPECT_NE(message.find("请关闭本程序，以普通方式"), std::string::npos) << message;
            EXPECT_TRUE(canUndoLastCleaning(disk, kGame)) << "left for an ordinary run";
        }
    }
}

TEST(HealthUndo, AnElevatedRunsOwnBackupsAreTheAdministratorsOwnSoItsUndoTrustsThem) {
    Disk disk;
    const auto original = disk.files;
    disk.runsElevated = true;
    const Scan scan = scanGameFolder(disk, kGame);
    cleanFindings(disk, scan, tickedByDefault(scan));
    const std::string folder = kBackups + "\\20261213-101500";
    const std::size_t restricted = positionIn(disk.log, "create restricted " + folder);
    ASSERT_LT(restricted, disk.log.size()) << "the folder was not made the administrators' own as it was made";
    EXPECT_LT(restricted, positionIn(disk.log, "create " + folder + "\\" + kRecordName)) << "before anything goes in";
    disk.localTime = "20261213-101600";
    disk.log.clear();

    const UndoOutcome outcome = undoLastCleaning(disk, kGame, {});
    ASSERT_EQ(outcome.files.size(), 3u) << outcome.refused;
    for (const FileOutcome& file : outcome.files) EXPECT_TRUE(file.ok) << file.reason;
    EXPECT_EQ(disk.files.at(kAutoexec), original.at(kAutoexec));
    // Every saved file is judged by its own rights as it is read, never by
    // the folder above it, nor read again by its path; the record used is
    // read so too (the plain read only finds which cleaning is the last).
    for (const std::string& step : disk.log) {
        const bool ofTheBackup = step.find(" " + folder + "\\") != std::string::npos &&
                                 step.find(kRecordName) == std::string::npos;
        if (ofTheBackup && step.rfind("read ", 0) == 0) {
            EXPECT_EQ(step.rfind("read trusted ", 0), 0u) << step;
        }
    }
    EXPECT_LT(positionIn(disk.log, "read trusted " + folder + "\\" + kRecordName), disk.log.size());
    EXPECT_LT(positionIn(disk.log, "read trusted " + folder + "\\cstrike\\autoexec.cfg"), disk.log.size());

    Disk normal;
    const Scan again = scanGameFolder(normal, kGame);
    cleanFindings(normal, again, tickedByDefault(again));
    for (const std::string& step : normal.log) {
        EXPECT_EQ(step.rfind("restrict ", 0), std::string::npos) << step;
        EXPECT_EQ(step.rfind("create restricted ", 0), std::string::npos) << step;
    }
}

TEST(BackupRecord, ReadsWhatItWritesAndNothingThatLeavesItsFolder) {
    BackupRecord record;
    record.entries = {{{true, false, true, false}, "cstrike\\autoexec.cfg", "D:\\CS16\\cstrike\\autoexec.cfg"},
                      {{}, "VirtualStore\\cstrike\\反恐.cfg", "C:\\Users\\p\\VirtualStore\\cstrike\\反恐.cfg"}};
    const std::string text = recordText(record);
    EXPECT_EQ(text.substr(0, 36), "halvorn-backup 1\r\nkind\tcleaning\r\nfil");
    const auto read = parseRecord(text);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->entries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->entries[i].relative, record.entries[i].relative);
        EXPECT_EQ(read->entries[i].original, record.entries[i].original);
        EXPECT_EQ(read->entries[i].attributes, record.entries[i].attributes);
    }

    struct Case {
        std::string text;
        std::size_t entries;  // npos: not a record
    };
    const std::string head = "halvorn-backup 1\nkind\tcleaning\n";
    const Case cases[] = {
        {head + "file\tR\t..\\..\\x.cfg\tD:\\x.cfg\n", 0},
        {head + "file\tR\tC:\\x.cfg\tD:\\x.cfg\n", 0},
        {head + "file\tR\t\\x.cfg\tD:\\x.cfg\n", 0},
        {head + "file\tR\ta\\.\\x.cfg\tD:\\x.cfg\n", 0},
        {head + "file\tR\tx.cfg\t\n", 0},
        {head + "something new\tx\nfile\t-\tx.cfg\tD:\\x.cfg\n", 1},
        {"halvorn-backup 2\nkind\tcleaning\n", std::string::npos},
        {"halvorn-backup 1\nfile\t-\tx.cfg\tD:\\x.cfg\n", std::string::npos},
        {"", std::string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseRecord(c.text);
        ASSERT_EQ(parsed.has_value(), c.entries != std::string::npos);
        if (parsed) {
            EXPECT_EQ(parsed->entries.size(), c.entries);
        }
    }
}

}  // namespace
}  // namespace halvorn::health
