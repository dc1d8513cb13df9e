/*
 * Drives the health check through a fake platform and a virtual clock. A timer scan judges the
 * chosen folder once the loading cover lifts, and the main window's link shows the count of
 * findings. The health window, opened from that link, scans, lists, cleans, undoes and copies.
 * Files, picker answers, held jobs, messages and the clipboard are the platform's own maps and
 * lists, which tests seed first and read back afterwards. With holdJobs set, background work
 * queues until runNextJob or runHeldJobs, so a test can look at a window mid-scan or mid-clean;
 * the last test calls showScan and tickedFindings on a bare window.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "model/names.h"
#include "model/texts.h"
#include "model/windows.h"
#include "fake_platform.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_window.h"
#include "virtual_clock.h"

namespace halvorn {
namespace {

using testing::FakePlatform;
using testing::VirtualClock;

// Two folders, so a test can move the choice between a hijacked folder and a clean one; neither
// counts as a game folder until makeGame puts the executable in it.
const std::string kGame = "D:\\CS16";
const std::string kOtherGame = "E:\\Games\\CS";
// startWith writes a folder path here, and the tests then expect that folder to be the one scanned
// from the start.
const std::string kStore = "C:\\Tools\\Halvorn\\sc.ini";
// A suffix appended to a folder, so the same file can be hijacked in either game folder.
const std::string kAutoexec = "\\cstrike\\autoexec.cfg";
// hijack puts this after a harmless line, so a correct cleaning leaves exactly "echo hi\r\n"
// behind.
const std::string kHijack = "connect 1.2.3.4:27015\r\n";

class HealthCheckTest : public ::testing::Test {
protected:
    // Members initialise in declaration order: the App needs the platform and the clock needs the
    // app, so reordering these hands a constructor an object not yet built.
    FakePlatform platform;
    App app{platform};
    VirtualClock clock{app};

    Ui& ui() { return app.ui(); }
    // The executable's presence alone makes a folder a game folder, with empty content; erasing
    // that key later turns the folder wrong.
    void makeGame(const std::string& folder) { platform.files[folder + "\\cstrike.exe"] = {}; }
    void hijack(const std::string& folder) {
        platform.files[folder + kAutoexec] = FakePlatform::bytes("echo hi\r\n" + kHijack);
    }
    void startWith(const std::string& folder) {
        platform.files[kStore] = FakePlatform::bytes(folder);
    }
    // The tests read the count from this caption, since the link colour only says red or blue.
    std::string link() { return ui().caption(el::healthLink); }
    // Opens the window, lets `player` act in it, and keeps what it showed
    // when the player was done.
    void inWindow(std::function<void(Ui&, const std::function<void(const std::string&)>&)> player) {
        // Must be set before the click, because clicking the link is what opens the window and
        // hands it to the player.
        platform.inHealthWindow = std::move(player);
        clock.click(el::healthLink);
    }
};

TEST_F(HealthCheckTest, LinkShowsTheCountOnlyAfterTheCoverLiftsOnACorrectFolder) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    // Copy of every file, compared after the scan to show that the timer's scan wrote nothing.
    const auto before = platform.files;

    // 3999 ms is one short of the cover lifting, so no scan has run yet.
    clock.advance(3999);
    EXPECT_EQ(link(), text::healthCheck) << "nothing is scanned under the loading cover";
    EXPECT_EQ(ui().colour(el::healthLink), kLinkBlue);

    clock.advance(1001);  // the cover lifts at 4 s; the next check judges the folder
    EXPECT_EQ(link(), "流氓体检（1）");
    EXPECT_EQ(ui().colour(el::healthLink), kErrorRed);
    EXPECT_EQ(platform.files, before) << "a scan only reads";
    EXPECT_TRUE(platform.messages.empty()) << "a timer's scan never raises a message";
}

TEST_F(HealthCheckTest, FolderChangesRescanAndAWrongFolderTakesTheCountAway) {
    makeGame(kGame);
    hijack(kGame);
    makeGame(kOtherGame);
    startWith(kGame);
    // Past the cover, so the first check has scanned and counted the one hijack line.
    clock.advance(5000);
    ASSERT_EQ(link(), "流氓体检（1）");

    // A hijack written later is not seen without a reason to scan again.
    platform.files[kGame + kAutoexec] = FakePlatform::bytes("connect 1.2.3.4\r\nconnect 5.6.7.8\r\n");
    // Ten seconds of checks on an unchanged choice still show 1, although the file now holds two
    // connect lines.
    clock.advance(10000);
    EXPECT_EQ(link(), "流氓体检（1）");

    // The next browse click takes this queued answer as the picked folder.
    platform.pickerAnswers.push_back(kOtherGame);
    clock.click(el::browseButton);
    clock.advance(1000);
    EXPECT_EQ(link(), text::healthCheck) << "the clean folder chosen now";
    EXPECT_EQ(ui().colour(el::healthLink), kLinkBlue);

    // A folder without the executable: the link loses its count rather than keeping the last one.
    platform.pickerAnswers.push_back(std::string("F:\\nothing"));
    clock.click(el::browseButton);
    clock.advance(1000);
    EXPECT_EQ(link(), text::healthCheck);

    platform.pickerAnswers.push_back(kGame);
    clock.click(el::browseButton);
    clock.advance(1000);
    // The rewritten file holds two connect lines, so the fresh scan counts 2 where the first saw
    // 1.
    EXPECT_EQ(link(), "流氓体检（2）") << "back to a correct folder: scanned anew";
}

// The whole road through the main window: what was there when the
// interception started stays the player's; what a server writes later goes
// within two seconds, is counted on the first page and listed in the
// window, and the undo that puts it back stays.
TEST_F(HealthCheckTest, WhileTheInterceptionRunsAHijackWrittenSinceGoesAndTheUndoStays) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    clock.advance(5000);
    ASSERT_EQ(link(), "流氓体检（1）");
    // Starts the interception with autoexec.cfg already hijacked; that line is what the start
    // records as the player's.
    clock.click(el::interceptionButton);
    // Before the first tick: what the start saw is the record, whatever
    // the check timer forgot before the cover lifted.
    clock.advance(500);
    const std::string config = kGame + "\\cstrike\\userconfig.cfg";
    // Written after the start, so 500 + 2000 ms of ticks should strip its connect line.
    platform.files[config] = FakePlatform::bytes("sensitivity 2\r\nconnect 203.0.113.5\r\n");
    clock.advance(2000);
    EXPECT_EQ(FakePlatform::str(platform.files[kGame + kAutoexec]), "echo hi\r\n" + kHijack)
        << "there at the start: the player's to decide";
    // Only the connect line goes; the sensitivity line before it stays.
    EXPECT_EQ(FakePlatform::str(platform.files[config]), "sensitivity 2\r\n");
    // Still 1: the cleaned line is not counted, and the hijack kept from the start still is.
    EXPECT_EQ(link(), "流氓体检（1）");
    EXPECT_TRUE(ui().visible(el::guardNotice));
    EXPECT_EQ(ui().caption(el::guardNotice), "已拦截 1 处流氓改动");

    std::vector<std::vector<std::string>> listed;
    // The window lists two rows, the kept autoexec.cfg finding and the one the interception took
    // out.
    inWindow([&](Ui& window, const std::function<void(const std::string&)>& click) {
        for (const ListRow& row : window.rows(el::healthList)) listed.push_back(row.cells);
        // The undo restores the connect line in userconfig.cfg, checked just after the window
        // closes.
        click(el::undoButton);
        window.setVisible(el::frame, false);
    });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1][0], "cstrike\\userconfig.cfg");
    EXPECT_NE(listed[1][2].find("拦截时已自动清理"), std::string::npos) << listed[1][2];
    EXPECT_EQ(FakePlatform::str(platform.files[config]), "sensitivity 2\r\nconnect 203.0.113.5\r\n");
    // Five more seconds of interception ticks must leave the restored line alone.
    clock.advance(5000);
    EXPECT_EQ(FakePlatform::str(platform.files[config]), "sensitivity 2\r\nconnect 203.0.113.5\r\n")
        << "what the player put back stays";
    // Now 2: the kept autoexec.cfg hijack plus the restored userconfig.cfg line.
    EXPECT_EQ(link(), "流氓体检（2）");
    inWindow([&](Ui& window, const std::function<void(const std::string&)>&) {
        EXPECT_EQ(window.rows(el::healthList).size(), 2u) << "what was undone is no longer listed as taken out";
        window.setVisible(el::frame, false);
    });
}

TEST_F(HealthCheckTest, OpeningTheWindowScansAndShowsOneRowAFinding) {
    makeGame(kGame);
    startWith(kGame);
    clock.advance(5000);
    hijack(kGame);  // after the last scan
    std::vector<ListRow> rows;
    std::string summary;
    bool cleanDisabled = true;
    // The window does its own scan on opening, so it finds the hijack the timer never saw.
    inWindow([&](Ui& w, const auto&) {
        rows = w.rows(el::healthList);
        summary = w.caption(el::healthSummary);
        cleanDisabled = w.disabled(el::cleanButton);
    });
    // Exactly one window opened, so the link count below comes from that window's scan.
    EXPECT_EQ(platform.healthWindowsOpened, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[0], "cstrike\\autoexec.cfg");
    EXPECT_EQ(rows[0].cells[1], "connect 1.2.3.4:27015");
    // A startup connect finding comes checkable and ticked, so the clean button is enabled at
    // once.
    EXPECT_TRUE(rows[0].checkable);
    EXPECT_TRUE(rows[0].checked);
    EXPECT_FALSE(cleanDisabled);
    EXPECT_NE(summary.find("发现 1 处"), std::string::npos) << summary;
    EXPECT_EQ(link(), "流氓体检（1）") << "the link follows the window's scan";
}

TEST_F(HealthCheckTest, CleaningTellsTheOutcomeThenShowsWhatIsLeftInTheListAndTheLink) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    clock.advance(5000);
    std::vector<ListRow> after;
    bool undoBefore = false, undoAfter = false;
    inWindow([&](Ui& w, const auto& click) {
        // Nothing has been cleaned yet, so there is nothing to undo.
        undoBefore = !w.disabled(el::undoButton);
        click(el::cleanButton);
        after = w.rows(el::healthList);
        undoAfter = !w.disabled(el::undoButton);
        EXPECT_EQ(w.caption(el::healthSummary), text::nothingFound);
    });
    // One message, not a warning: the cleaning reports success once.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_FALSE(platform.messages[0].warning);
    // Only the hijack line is removed, and the harmless line before it stays.
    EXPECT_EQ(FakePlatform::str(platform.files.at(kGame + kAutoexec)), "echo hi\r\n");
    EXPECT_TRUE(after.empty());
    EXPECT_FALSE(undoBefore);
    EXPECT_TRUE(undoAfter);
    EXPECT_EQ(link(), text::healthCheck);
    EXPECT_EQ(ui().colour(el::healthLink), kLinkBlue);
}

TEST_F(HealthCheckTest, WhileItsWorkRunsTheWindowSaysSoRefusesItsButtonsAndACloseWaitsForTheFile) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    clock.advance(5000);
    const Bytes hijacked = platform.files.at(kGame + kAutoexec);
    // From here on, jobs queue, so the window can be seen while its scan and cleaning are still
    // pending.
    platform.holdJobs = true;
    inWindow([&](Ui& w, const auto& click) {
        EXPECT_EQ(w.caption(el::healthSummary), health::text::checking) << "the window opens before its scan";
        for (const char* button : {el::cleanButton, el::undoButton, el::copyButton})
            EXPECT_TRUE(w.disabled(button)) << button << " while the scan runs";
        // Running the one queued job finishes the opening scan and fills the list.
        ASSERT_TRUE(platform.runNextJob());
        ASSERT_EQ(w.rows(el::healthList).size(), 1u);
        ASSERT_FALSE(w.disabled(el::cleanButton));

        click(el::cleanButton);
        EXPECT_EQ(w.caption(el::healthSummary), health::text::cleaning);
        for (const char* button : {el::cleanButton, el::undoButton, el::copyButton})
            EXPECT_TRUE(w.disabled(button)) << button << " while the cleaning runs";
        // The file is unchanged, so the cleaning waits in the queue instead of running on the
        // window's thread.
        EXPECT_EQ(platform.files.at(kGame + kAutoexec), hijacked) << "the window's thread wrote nothing itself";
        // Clicks the system lets through while the cleaning runs start nothing.
        click(el::cleanButton);
        click(el::undoButton);
        click(el::copyButton);
        // Still one held job, the cleaning, so none of the three extra clicks queued work or
        // copied.
        EXPECT_EQ(platform.heldJobs.size(), 1u);
        EXPECT_TRUE(platform.clipboard.empty());
        // Closing hides the frame at once, before the cleaning has run or told anything.
        click(el::closeButton);
        EXPECT_FALSE(w.visible(el::frame));
        EXPECT_TRUE(platform.messages.empty());
    });
    // The window is closed; the cleaning it started was finished and told.
    EXPECT_TRUE(platform.heldJobs.empty());
    EXPECT_EQ(FakePlatform::str(platform.files.at(kGame + kAutoexec)), "echo hi\r\n");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].text.find(health::text::cleanedLead), std::string::npos)
        << platform.messages[0].text;
    EXPECT_EQ(link(), text::healthCheck);
}

TEST_F(HealthCheckTest, AnUndoRunsOffTheWindowsThreadAndTellsWhenItReports) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    clock.advance(5000);
    const Bytes hijacked = platform.files.at(kGame + kAutoexec);
    // Jobs are not held here, so this first window's cleaning finishes inside the call and leaves
    // an undo behind.
    inWindow([&](Ui&, const auto& click) { click(el::cleanButton); });
    // Cleared so the count below holds only the undo's message.
    platform.messages.clear();
    platform.holdJobs = true;
    inWindow([&](Ui& w, const auto& click) {
        // Runs the second window's opening scan so the undo button reflects the earlier cleaning.
        platform.runNextJob();
        ASSERT_FALSE(w.disabled(el::undoButton));
        click(el::undoButton);
        EXPECT_EQ(w.caption(el::healthSummary), health::text::undoing);
        EXPECT_TRUE(w.disabled(el::cleanButton));
        EXPECT_TRUE(w.disabled(el::undoButton));
        // The undo is queued, so the file still holds the cleaned content.
        EXPECT_NE(platform.files.at(kGame + kAutoexec), hijacked);
        ASSERT_TRUE(platform.runNextJob());
        EXPECT_EQ(platform.files.at(kGame + kAutoexec), hijacked);
        // The restored hijack line is found again by the rescan after the undo.
        EXPECT_EQ(w.rows(el::healthList).size(), 1u);
        EXPECT_TRUE(w.disabled(el::undoButton)) << "nothing left to undo";
        EXPECT_EQ(platform.messages.size(), 1u);
    });
}

TEST_F(HealthCheckTest, OneScanAtATimeAndAScanOfAFolderGivenUpMeanwhileReportsToNobody) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    // Held before the cover lifts, so the first scan stays queued.
    platform.holdJobs = true;
    clock.advance(5000);
    ASSERT_EQ(platform.heldJobs.size(), 1u) << "the first correct check starts a scan";
    clock.advance(3000);
    // Three more seconds of checks start no second job while the first is pending.
    EXPECT_EQ(platform.jobsStarted, 1) << "checks while it runs start no other";

    platform.files.erase(kGame + "\\cstrike.exe");  // the folder is no game folder any more
    clock.advance(1000);
    // The scan finishes after the folder went wrong, and its count of 1 must not reach the link.
    platform.runHeldJobs();
    EXPECT_EQ(link(), text::healthCheck) << "a count from before the folder went wrong";

    makeGame(kGame);
    // The folder is correct again, so the next check starts a fresh scan, which the following call
    // runs.
    clock.advance(1000);
    platform.runHeldJobs();
    EXPECT_EQ(link(), "流氓体检（1）");
}

TEST_F(HealthCheckTest, AScanOfAFolderNoLongerChosenShowsNothing) {
    makeGame(kGame);
    hijack(kGame);
    makeGame(kOtherGame);
    startWith(kGame);
    platform.holdJobs = true;
    clock.advance(5000);
    ASSERT_EQ(platform.heldJobs.size(), 1u);
    platform.pickerAnswers.push_back(kOtherGame);
    // Switches to the clean folder while the scan of kGame is still queued.
    clock.click(el::browseButton);
    // That scan finds the hijack in kGame, but the link stays plain because kGame is no longer
    // chosen.
    platform.runNextJob();
    EXPECT_EQ(link(), text::healthCheck) << "the hijack is in the folder no longer chosen";
    clock.advance(1000);
    // The next check scans kOtherGame, which is clean.
    platform.runHeldJobs();
    EXPECT_EQ(link(), text::healthCheck);
    EXPECT_EQ(ui().content(el::pathBox), kOtherGame);
}

TEST_F(HealthCheckTest, ARowThePlayerUntickedStaysUntickedAfterTheCleaning) {
    makeGame(kGame);
    hijack(kGame);
    platform.files[kGame + "\\cstrike\\userconfig.cfg"] = FakePlatform::bytes("connect 5.6.7.8\r\n");
    startWith(kGame);
    clock.advance(5000);
    std::vector<ListRow> after;
    inWindow([&](Ui& w, const auto& click) {
        auto rows = w.rows(el::healthList);
        ASSERT_EQ(rows.size(), 2u);
        // Leaves only the autoexec.cfg row ticked; the userconfig.cfg row is unticked.
        for (auto& r : rows) r.checked = r.cells[0] == "cstrike\\autoexec.cfg";
        w.setRows(el::healthList, rows);
        click(el::cleanButton);
        after = w.rows(el::healthList);
    });
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].cells[0], "cstrike\\userconfig.cfg");
    // After the cleaning's rescan, the remaining row keeps the untick the player gave it.
    EXPECT_FALSE(after[0].checked) << "the player's choice outlives the rescan";
}

TEST_F(HealthCheckTest, UntickedRowsStayAndAFailedFileIsAWarning) {
    makeGame(kGame);
    // Two connect lines and no harmless line, giving two rows from one file.
    platform.files[kGame + kAutoexec] = FakePlatform::bytes(kHijack + "connect 5.6.7.8\r\n");
    startWith(kGame);
    clock.advance(5000);
    inWindow([&](Ui& w, const auto& click) {
        auto rows = w.rows(el::healthList);
        ASSERT_EQ(rows.size(), 2u);
        for (auto& r : rows) r.checked = false;
        w.setRows(el::healthList, rows);  // the player unticks both
        click(el::cleanButton);
        EXPECT_EQ(w.rows(el::healthList).size(), 2u) << "nothing ticked, nothing cleaned";
    });
    ASSERT_EQ(platform.messages.size(), 1u);
    // With no ticks, the one message is the nothing-ticked notice and no file is touched.
    EXPECT_EQ(platform.messages[0].text, health::text::nothingTicked);

    platform.messages.clear();
    // Writing this file now fails; the second window ticks its rows afresh, so the clean tries
    // that write.
    platform.failingWrites[kGame + kAutoexec] = FileResult::failure("另一个程序正在使用此文件，进程无法访问。", 32);
    inWindow([&](Ui&, const auto& click) { click(el::cleanButton); });
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].warning);
    // Both lines are still in the file, so the link counts 2.
    EXPECT_EQ(link(), "流氓体检（2）") << "what could not be written is still there";
}

// Favourites are listed but not counted; what cannot be read is counted
// and never lets the window say nothing was found.
TEST_F(HealthCheckTest, FavouritesAloneLeaveTheLinkBlueAndAnUnreadFileKeepsItRed) {
    makeGame(kGame);
    // Two favourite server entries; they are listed but not counted.
    platform.files[kGame + "\\platform\\config\\ServerBrowser.vdf"] = FakePlatform::bytes(
        "\"Favorites\"\n{\n\t\"0\"\n\t{\n\t\t\"address\" \"1.2.3.4:27015\"\n\t}\n"
        "\t\"1\"\n\t{\n\t\t\"address\" \"5.6.7.8:27015\"\n\t}\n}\n");
    startWith(kGame);
    clock.advance(5000);
    EXPECT_EQ(link(), text::healthCheck);
    EXPECT_EQ(ui().colour(el::healthLink), kLinkBlue);
    inWindow([&](Ui& w, const auto&) {
        EXPECT_EQ(w.caption(el::healthSummary), "未发现流氓改动。另有 2 个收藏的服务器，请确认是否是你自己收藏的。");
        ASSERT_EQ(w.rows(el::healthList).size(), 2u);
        // Favourites come unticked, so a clean does not take them out unasked.
        for (const ListRow& row : w.rows(el::healthList)) EXPECT_FALSE(row.checked);
    });

    platform.files[kGame + kAutoexec] = FakePlatform::bytes(kHijack);
    // The file is hijacked but cannot be read, giving one unreadable row with no check box.
    platform.failingReads[kGame + kAutoexec] = FileResult::failure("另一个程序正在使用此文件，进程无法访问。", 32);
    inWindow([&](Ui& w, const auto&) {
        const std::string summary = w.caption(el::healthSummary);
        EXPECT_EQ(summary.find(text::nothingFound), std::string::npos) << summary;
        EXPECT_NE(summary.find("有 1 个文件无法检查"), std::string::npos) << summary;
        const std::vector<ListRow> rows = w.rows(el::healthList);
        // Three rows: the unreadable autoexec.cfg first, then the two favourites.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].cells[0], "cstrike\\autoexec.cfg");
        EXPECT_EQ(rows[0].cells[1], "无法读取");
        EXPECT_NE(rows[0].cells[2].find(text::adviceSharingViolation), std::string::npos);
        EXPECT_FALSE(rows[0].checkable);
    });
    // The unreadable file alone counts 1 and turns the link red.
    EXPECT_EQ(link(), "流氓体检（1）");
    EXPECT_EQ(ui().colour(el::healthLink), kErrorRed);
}

// A cleaning that met a file the game holds keeps that file's rows, ticks
// and all, although the rescan cannot read it; the next try cleans it.
TEST_F(HealthCheckTest, AHeldFileKeepsItsRowsForTheNextTry) {
    makeGame(kGame);
    platform.files[kGame + kAutoexec] = FakePlatform::bytes(kHijack + "connect 5.6.7.8\r\n");
    startWith(kGame);
    clock.advance(5000);
    const FileResult held = FileResult::failure("另一个程序正在使用此文件，进程无法访问。", 32);
    std::vector<ListRow> afterFirst;
    inWindow([&](Ui& w, const auto& click) {
        auto rows = w.rows(el::healthList);
        ASSERT_EQ(rows.size(), 2u);
        // Unticks the second connect line so the second try cleans only the first.
        rows[1].checked = false;  // the player keeps the second
        w.setRows(el::healthList, rows);
        platform.failingWrites[kGame + kAutoexec] = held;
        // Reads fail too, so the cleaning's rescan cannot see this file.
        platform.failingReads[kGame + kAutoexec] = held;  // the game opened it meanwhile
        click(el::cleanButton);
        afterFirst = w.rows(el::healthList);
        platform.failingWrites.clear();
        platform.failingReads.clear();  // the player quit the game
        // Same rows and ticks as before, now with writes and reads working.
        click(el::cleanButton);
    });
    // Although the rescan could not read the file, both rows and their ticks are kept.
    ASSERT_EQ(afterFirst.size(), 2u);
    EXPECT_TRUE(afterFirst[0].checked);
    EXPECT_FALSE(afterFirst[1].checked);
    // One warning from the failed try, then a real cleaning rather than the nothing-ticked notice.
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_TRUE(platform.messages[0].warning);
    EXPECT_NE(platform.messages[1].text, health::text::nothingTicked);
    // The ticked first line is gone and the unticked second stays, so the count is 1.
    EXPECT_EQ(FakePlatform::str(platform.files.at(kGame + kAutoexec)), "connect 5.6.7.8\r\n");
    EXPECT_EQ(link(), "流氓体检（1）");
}

TEST_F(HealthCheckTest, CopyCloseAndAFolderThatIsNotAGame) {
    makeGame(kGame);
    hijack(kGame);
    startWith(kGame);
    clock.advance(5000);
    bool closed = false;
    inWindow([&](Ui& w, const auto& click) {
        // The first copy succeeds; the second meets a busy clipboard and adds nothing to it.
        click(el::copyButton);
        platform.clipboardBusy = true;
        click(el::copyButton);
        click(el::closeButton);
        closed = !w.visible(el::frame);
    });
    ASSERT_EQ(platform.clipboard.size(), 1u);
    // The copied text equals the report of a fresh scan of the same folder.
    EXPECT_EQ(platform.clipboard[0], health::reportText(health::scanGameFolder(platform, kGame)));
    EXPECT_NE(platform.clipboard[0].find("connect 1.2.3.4:27015"), std::string::npos);
    // Two messages: a plain one for the copy and a warning for the busy clipboard.
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_FALSE(platform.messages[0].warning);
    EXPECT_TRUE(platform.messages[1].warning) << "a busy clipboard is said so";
    EXPECT_TRUE(closed);

    // Without the executable, a newly opened window lists nothing and disables clean and copy.
    platform.files.erase(kGame + "\\cstrike.exe");
    inWindow([&](Ui& w, const auto&) {
        EXPECT_EQ(w.caption(el::healthSummary), text::folderNotChecked);
        EXPECT_TRUE(w.rows(el::healthList).empty());
        EXPECT_TRUE(w.disabled(el::cleanButton));
        EXPECT_TRUE(w.disabled(el::copyButton));
    });
}

// The rows follow the findings' own say on ticks and cleaning: a finding
// that cannot be cleaned here has no check box and is never cleaned, even
// when its row comes back ticked.
TEST(HealthWindowRows, TicksFollowTheFindingsAndOnlyCleanableOnesAreCleaned) {
    health::Scan scan;
    // Builds a finding with only its file, copy flag, tick and cleanable flag varying; the other
    // fields are fixed.
    auto finding = [](const char* file, bool copy, bool ticked, bool cleanable) {
        health::Finding f{health::HijackKind::StartupConnect, file, copy, "", 1, "x", "y", ticked, cleanable, {}, {}, false};
        return f;
    };
    scan.findings = {finding("cstrike\\userconfig.cfg", true, true, true),
                     finding("platform\\config\\ServerBrowser.vdf", false, false, true),
                     finding("platform\\config\\MasterServers.vdf", false, true, false)};
    // Tabs in the content must show as spaces in a single-line cell.
    scan.findings[1].content = "\"address\"\t\t\"9.9.9.9:27015\"";
    Ui window(healthWindowDef());
    // With the last argument false, the undo button stays disabled; the later call passes true and
    // enables it.
    health::showScan(window, scan, true, false);
    const auto& rows = window.rows(el::healthList);
    ASSERT_EQ(rows.size(), 3u);
    // A finding whose copy flag is set gets this suffix on its file name.
    EXPECT_EQ(rows[0].cells[0], "cstrike\\userconfig.cfg（VirtualStore）");
    EXPECT_EQ(rows[1].cells[0], "platform\\config\\ServerBrowser.vdf");
    EXPECT_EQ(rows[1].cells[1], "\"address\"  \"9.9.9.9:27015\"") << "one line, no boxes for tabs";
    EXPECT_TRUE(rows[0].checked);
    EXPECT_FALSE(rows[1].checked);
    EXPECT_FALSE(rows[2].checkable);
    EXPECT_FALSE(rows[2].checked);
    EXPECT_TRUE(window.disabled(el::undoButton));
    // Only the first finding counts: the second is unticked, and the third is not cleanable.
    EXPECT_EQ(health::tickedFindings(window, scan), (std::vector<std::size_t>{0}));

    auto all = rows;
    for (auto& r : all) r.checked = true;
    window.setRows(el::healthList, all);
    // Even with every row ticked, index 2 stays out because its finding cannot be cleaned.
    EXPECT_EQ(health::tickedFindings(window, scan), (std::vector<std::size_t>{0, 1}));

    health::Scan shown;
    shown.findings = {finding("platform\\config\\MasterServers.vdf", false, true, false)};
    health::showScan(window, shown, true, true);
    // The only finding cannot be cleaned, so the clean button stays disabled although its row came
    // back ticked.
    EXPECT_TRUE(window.disabled(el::cleanButton)) << "nothing here can be cleaned";
    EXPECT_FALSE(window.disabled(el::undoButton));
}

}  // namespace
}  // namespace halvorn
