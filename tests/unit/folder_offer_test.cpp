// The game folder found for the player: where the search looks and in what
// order, and when the first page offers what it found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "fake_platform.h"
#include "gamedir/finding/folder_search.h"
#include "model/names.h"
#include "model/texts.h"
#include "model/windows.h"
#include "virtual_clock.h"

namespace halvorn {
namespace {

using testing::FakePlatform;
using testing::VirtualClock;

const std::string kStore = "C:\\Tools\\Halvorn\\sc.ini";
const std::string kDesktop = "C:\\Users\\p\\Desktop";
const std::string kDownloads = "C:\\Users\\p\\Downloads";
const std::string kTemp = "C:\\Users\\p\\AppData\\Local\\Temp";

void makeGame(FakePlatform& p, const std::string& folder, bool chinese = false) {
    p.files[folder + "\\cstrike.exe"] = {};
    if (chinese) p.folders.push_back(folder + "\\cstrike_schinese");
}

void setUpPlaces(FakePlatform& p) {
    p.searchPlaces.shortcutFolders = {kDesktop, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"};
    p.searchPlaces.personalFolders = {kDesktop, kDownloads};
    p.searchPlaces.temporaryFolder = kTemp;
    p.driveList = {{"C:\\", Drive::Kind::Fixed}, {"D:\\", Drive::Kind::Fixed}, {"E:\\", Drive::Kind::Removable},
                   {"N:\\", Drive::Kind::Network}, {"R:\\", Drive::Kind::Optical}};
}

struct Case {
    const char* name;
    std::function<void(FakePlatform&)> world;
    std::string stored;        // sc.ini's content at start
    std::string offered;       // the folder offered five seconds in; empty: none
    int searches;              // searches started by then
};

const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {"the running game beats one on a drive",
         [](FakePlatform& p) {
             makeGame(p, "F:\\Elsewhere\\CS", false);
             p.running = {"C:\\Windows\\explorer.exe", "F:\\Elsewhere\\CS\\cstrike.exe"};
             makeGame(p, "D:\\CS16", true);
         },
         "", "F:\\Elsewhere\\CS", 1},
        {"the engine's exe counts as the game's",
         [](FakePlatform& p) {
             makeGame(p, "F:\\HL");
             p.running = {"F:\\HL\\HL.EXE"};
         },
         "", "F:\\HL", 1},
        {"a shortcut to the game, then a launcher's working folder",
         [](FakePlatform& p) {
             makeGame(p, "F:\\cs");
             makeGame(p, "G:\\cs2");
             p.shortcuts[kDesktop] = {{"F:\\Tools\\launcher.exe", "G:\\cs2"}, {"F:\\cs\\hl.exe", ""}};
             makeGame(p, "D:\\CS16");
         },
         "", "G:\\cs2", 1},
        {"a shortcut to a game that is gone leads nowhere",
         [](FakePlatform& p) {
             p.shortcuts[kDesktop] = {{"F:\\cs\\cstrike.exe", "F:\\cs"}};
             makeGame(p, "D:\\CS16");
         },
         "", "D:\\CS16", 1},
        {"an archive unpacked in Downloads, two levels down",
         [](FakePlatform& p) {
             makeGame(p, kDownloads + "\\cs16\\CS1.6");
             makeGame(p, "D:\\CS16");
         },
         "", kDownloads + "\\cs16\\CS1.6", 1},
        {"on a drive, the Chinese layout first",
         [](FakePlatform& p) {
             makeGame(p, "D:\\A");
             makeGame(p, "D:\\Games\\B", true);
         },
         "", "D:\\Games\\B", 1},
        {"a top folder before one below it",
         [](FakePlatform& p) {
             makeGame(p, "D:\\Games\\A");
             makeGame(p, "D:\\Z");
         },
         "", "D:\\Z", 1},
        {"a removable drive's folder",
         [](FakePlatform& p) { makeGame(p, "E:\\CS"); }, "", "E:\\CS", 1},
        {"never a network or optical drive, the temporary folder, or three levels down",
         [](FakePlatform& p) {
             makeGame(p, "N:\\CS");
             makeGame(p, "R:\\CS");
             p.searchPlaces.temporaryFolder = "D:\\Temp";
             makeGame(p, "D:\\Temp\\CS");
             makeGame(p, "D:\\a\\b\\CS");
         },
         "", "", 1},
        {"none anywhere", [](FakePlatform&) {}, "", "", 1},
        {"a stored folder that is correct is never second-guessed",
         [](FakePlatform& p) {
             makeGame(p, "D:\\Mine");
             makeGame(p, "D:\\CS16", true);
             p.running = {"D:\\CS16\\cstrike.exe"};
         },
         "D:\\Mine", "", 0},
        {"a stored folder that is wrong gets the search",
         [](FakePlatform& p) { makeGame(p, "D:\\CS16"); }, "D:\\Old", "D:\\CS16", 1},
        {"a path sc.ini cannot hold is not offered",
         [](FakePlatform& p) {
             makeGame(p, std::string("D:\\反恐\xF0"));
             makeGame(p, "D:\\Games\\CS");
         },
         "", "D:\\Games\\CS", 1},
    };
    return table;
}

TEST(FolderOffer, OffersTheBestFolderFoundOnceTheStoredPathIsIn) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        setUpPlaces(platform);
        c.world(platform);
        platform.files[kStore] = FakePlatform::bytes(c.stored);
        App app(platform);
        VirtualClock clock(app);
        clock.advance(4000);
        EXPECT_EQ(platform.searchesStarted, 0) << "nothing before the stored path is in the box";
        clock.advance(1000);
        EXPECT_EQ(platform.searchesStarted, c.searches);
        EXPECT_EQ(app.ui().visible(el::useFoundButton), !c.offered.empty());
        EXPECT_EQ(app.ui().visible(el::foundFolderLabel), !c.offered.empty());
        if (!c.offered.empty()) {
            EXPECT_EQ(app.ui().caption(el::foundFolderLabel), text::foundFolder + c.offered);
        }
        EXPECT_EQ(FakePlatform::str(platform.files.at(kStore)), c.stored) << "nothing written without the click";
    }
}

class FolderOfferTest : public ::testing::Test {
protected:
    FakePlatform platform;
    App app{platform};
    VirtualClock clock{app};

    void SetUp() override { setUpPlaces(platform); }
    Ui& ui() { return app.ui(); }
};

TEST_F(FolderOfferTest, TheClickWritesWhatABrowseForTheSameFolderWrites) {
    const std::string found = "D:\\反恐 精英";
    makeGame(platform, found);
    clock.advance(5000);
    ASSERT_TRUE(ui().visible(el::useFoundButton));
    clock.click(el::useFoundButton);
    EXPECT_EQ(ui().content(el::pathBox), found);
    EXPECT_FALSE(ui().visible(el::useFoundButton));

    FakePlatform browsed;
    App other(browsed);
    VirtualClock otherClock(other);
    otherClock.advance(5000);
    browsed.pickerAnswers.push_back(found);
    otherClock.click(el::browseButton);
    EXPECT_EQ(platform.files.at(kStore), browsed.files.at(kStore));
    EXPECT_EQ(FakePlatform::str(platform.files.at(kStore)), found);

    clock.advance(1000);
    EXPECT_EQ(ui().caption(el::statusLabel), text::directoryValid);
    EXPECT_FALSE(ui().visible(el::useFoundButton));
}

TEST_F(FolderOfferTest, BrowseOpensAtTheOfferedFolder) {
    makeGame(platform, "D:\\A");
    makeGame(platform, "D:\\B");
    clock.advance(5000);
    platform.pickerAnswers.push_back(std::nullopt);
    clock.click(el::browseButton);
    EXPECT_EQ(platform.pickerStarts, std::vector<std::string>{"D:\\A"});
}

TEST_F(FolderOfferTest, AFolderThatStopsPassingIsNoLongerOffered) {
    makeGame(platform, "D:\\A");
    makeGame(platform, "D:\\B");
    clock.advance(5000);
    EXPECT_EQ(ui().caption(el::foundFolderLabel), std::string(text::foundFolder) + "D:\\A");
    platform.files.erase("D:\\A\\cstrike.exe");
    clock.advance(1000);
    EXPECT_EQ(ui().caption(el::foundFolderLabel), std::string(text::foundFolder) + "D:\\B");
    platform.files.erase("D:\\B\\cstrike.exe");
    clock.advance(1000);
    EXPECT_FALSE(ui().visible(el::useFoundButton));
    clock.click(el::useFoundButton);
    EXPECT_EQ(platform.files.count(kStore), 0u) << "a hidden offer takes nothing";
}

TEST_F(FolderOfferTest, SearchesAgainOnlyWhenTheFolderBecomesIncorrect) {
    makeGame(platform, "D:\\Mine");
    platform.files[kStore] = FakePlatform::bytes("D:\\Mine");
    clock.advance(10000);
    EXPECT_EQ(platform.searchesStarted, 0);

    makeGame(platform, "D:\\CS16");
    platform.files.erase("D:\\Mine\\cstrike.exe");
    clock.advance(1000);
    EXPECT_EQ(platform.searchesStarted, 1);
    EXPECT_EQ(ui().caption(el::foundFolderLabel), std::string(text::foundFolder) + "D:\\CS16");
    clock.advance(5000);
    EXPECT_EQ(platform.searchesStarted, 1) << "one search while it stays incorrect";

    makeGame(platform, "D:\\Mine");
    clock.advance(1000);
    EXPECT_FALSE(ui().visible(el::useFoundButton)) << "no offer beside a correct folder";
    EXPECT_EQ(FakePlatform::str(platform.files.at(kStore)), "D:\\Mine");
}

TEST_F(FolderOfferTest, TheWindowGoesOnWhileTheSearchRunsAndTheSearchKeepsToItsTime) {
    makeGame(platform, "D:\\CS16");
    platform.holdSearches = true;
    clock.advance(7000);
    EXPECT_EQ(platform.searchesStarted, 1) << "no second search while one runs";
    EXPECT_FALSE(ui().visible(el::useFoundButton));
    platform.finishHeldSearches();
    EXPECT_TRUE(ui().visible(el::useFoundButton)) << "shown as soon as it is found";

    // Every question costs a second: the drives come too late.
    FakePlatform slow;
    setUpPlaces(slow);
    makeGame(slow, "D:\\CS16");
    slow.searchTimeStep = 1000;
    EXPECT_TRUE(finding::findGameFolders(slow).empty());
    slow.searchTime = 0;
    slow.searchTimeStep = 0;
    EXPECT_EQ(finding::findGameFolders(slow), std::vector<std::string>{"D:\\CS16"});
}

TEST(FolderOfferLayout, CoversNoOtherControlOfTheFirstPage) {
    const WindowDef& w = mainWindowDef();
    for (const char* offer : {el::foundFolderLabel, el::useFoundButton}) {
        const ElementDef* mine = nullptr;
        for (const ElementDef& e : w.elements)
            if (e.name == std::string(offer)) mine = &e;
        ASSERT_NE(mine, nullptr);
        const Place a = mine->place;
        EXPECT_GE(a.top, 22) << offer << " lies below the page headers";
        EXPECT_LE(a.left + a.width, 280) << offer;
        for (const ElementDef& e : w.elements) {
            if (e.page != Page::First || e.name == std::string(el::foundFolderLabel) ||
                e.name == std::string(el::useFoundButton))
                continue;
            const Place b = e.place;
            const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                               a.top + a.height <= b.top || b.top + b.height <= a.top;
            EXPECT_TRUE(apart) << offer << " covers " << e.name;
        }
    }
}

}  // namespace
}  // namespace halvorn
