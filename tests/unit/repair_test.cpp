#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/app.h"
#include "app/names.h"
#include "app/texts.h"
#include "fake_platform.h"
#include "repair/interception.h"
#include "repair/master_servers.h"
#include "repair/server_list.h"
#include "virtual_clock.h"

namespace halvorn {
namespace {

using testing::FakePlatform;
using testing::VirtualClock;

const std::string kGame = "D:\\CS16";
const std::string kMenu = kGame + "\\cstrike_schinese\\resource\\GameMenu.res";
const std::string kList = kGame + "\\platform\\config\\MasterServers.vdf";

std::vector<std::string> linesOf(std::string_view s) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in{std::string(s)};
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST(MasterServerList, HasTheExactShape) {
    const std::string_view list = kMasterServerList;
    EXPECT_EQ(list.size(), 427u);
    EXPECT_EQ(list.size(), 401u + 2 * kMasterServerHost.size());
    EXPECT_EQ(list.front(), '"');
    EXPECT_EQ(list.back(), '}');
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 19);
    EXPECT_EQ(list.find('\r'), std::string_view::npos);
    EXPECT_EQ(list.find('\t'), std::string_view::npos);
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](char c) { return c > 0; })) << "7-bit only";

    struct Line {
        int spaces;
        std::string text;
    };
    const std::string gap(19, ' ');
    const std::string host(kMasterServerHost);
    const Line expected[] = {
        {0, "\"MasterServers\""}, {0, "{"},
        {11, "\"hl1\""}, {11, "{"}, {19, "\"0\""}, {19, "{"},
        {27, "\"addr\"" + gap + "\"" + host + ":27010\""},
        {19, "}"}, {11, "}"},
        {11, "\"hl2\""}, {11, "{"}, {19, "\"0\""}, {19, "{"},
        {27, "\"addr\"" + gap + "\"" + host + ":27011\""},
        {19, "}"}, {11, "}"},
        {11, "\"rdkf\""}, {11, "{"}, {11, "}"},
        {0, "}"},
    };
    const auto lines = linesOf(list);
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::string(expected[i].spaces, ' ') + expected[i].text) << "line " << i + 1;
    EXPECT_EQ(lines[6].size(), 73u);
}

class RepairTest : public ::testing::Test {
protected:
    FakePlatform platform;
    App app{platform};
    VirtualClock clock{app};

    Ui& ui() { return app.ui(); }
    void useFolder(const std::string& folder) { ui().setContent(el::pathBox, folder); }
    void makeGame() { platform.files[kGame + "\\cstrike.exe"] = {}; }
};

TEST_F(RepairTest, AcceptingTheAgreementSwapsThePanelForTheRepairButton) {
    EXPECT_TRUE(ui().visible(el::agreementPanel));
    EXPECT_FALSE(ui().visible(el::repairButton));
    EXPECT_FALSE(ui().visible(el::hintLabel));

    clock.click(el::agreeButton);
    EXPECT_FALSE(ui().visible(el::agreementPanel));
    EXPECT_FALSE(ui().visible(el::agreementText));
    EXPECT_FALSE(ui().visible(el::agreeButton));
    EXPECT_TRUE(ui().visible(el::repairButton));
    EXPECT_TRUE(ui().visible(el::hintLabel));

    clock.advance(60000);
    EXPECT_FALSE(ui().visible(el::agreementPanel)) << "one-way for the run";
}

TEST_F(RepairTest, HintMirrorsTheStatusCaptionExactly) {
    struct Case {
        std::string status;
        std::string hint;
        std::uint32_t colour;
        bool disabled;
    };
    const Case cases[] = {
        {text::directoryValid, text::repairPossible, kOkGreen, false},
        {text::directoryInvalid, text::repairImpossible, kErrorRed, true},
        {"1", text::repairImpossible, kErrorRed, true},
        {std::string(text::directoryValid) + " ", text::repairImpossible, kErrorRed, true},
        {"", text::repairImpossible, kErrorRed, true},
    };
    for (const Case& c : cases) {
        ui().setCaption(el::statusLabel, c.status);
        app.ticked(el::hintTimer);
        EXPECT_EQ(ui().caption(el::hintLabel), c.hint) << c.status;
        EXPECT_EQ(ui().colour(el::hintLabel), c.colour) << c.status;
        EXPECT_EQ(ui().disabled(el::repairButton), c.disabled) << c.status;
    }
}

TEST_F(RepairTest, HintFollowsTheCheckWithinASecondEvenBeforeTheAgreement) {
    makeGame();
    useFolder(kGame);
    EXPECT_FALSE(ui().disabled(el::repairButton)) << "enabled until the first hint tick";
    clock.advance(1000);
    clock.advance(1000);
    EXPECT_EQ(ui().caption(el::hintLabel), text::repairPossible);
    EXPECT_FALSE(ui().disabled(el::repairButton));
    EXPECT_FALSE(ui().visible(el::hintLabel));
}

TEST_F(RepairTest, RepairWritesTheListAndConfirms) {
    platform.files[kList] = FakePlatform::bytes("hijacked");
    useFolder(kGame);
    clock.click(el::agreeButton);
    clock.click(el::repairButton);
    clock.click(el::repairButton);

    EXPECT_EQ(FakePlatform::str(platform.files.at(kList)), kMasterServerList);
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].title, "提示:");
    EXPECT_EQ(platform.messages[0].text, "          已修复");
}

TEST_F(RepairTest, FailedRepairSaysWhyAndNeverClaimsSuccess) {
    platform.files[kList] = FakePlatform::bytes("old");
    platform.failingWrites[kList] = "系统找不到指定的路径。 (错误代码 3)";
    useFolder(kGame);
    clock.click(el::agreeButton);
    clock.click(el::repairButton);

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].title, text::messageTitle);
    EXPECT_EQ(platform.messages[0].text.find("已修复"), std::string::npos);
    EXPECT_NE(platform.messages[0].text.find(kList), std::string::npos);
    EXPECT_NE(platform.messages[0].text.find("错误代码 3"), std::string::npos);
    EXPECT_EQ(FakePlatform::str(platform.files.at(kList)), "old");
}

TEST_F(RepairTest, RepairWithNoFolderWritesNothingAtTheDriveRoot) {
    clock.click(el::agreeButton);
    clock.click(el::repairButton);
    EXPECT_TRUE(platform.files.empty());
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text.find("已修复"), std::string::npos);
}

TEST_F(RepairTest, DisabledRepairButtonRefusesClicks) {
    useFolder(kGame);
    clock.click(el::agreeButton);
    clock.advance(1000);
    ASSERT_TRUE(ui().disabled(el::repairButton));
    clock.click(el::repairButton);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_FALSE(platform.files.count(kList));
}

TEST_F(RepairTest, InterceptionClickDeletesAtOnceAndStartsTheTimer) {
    platform.files[kMenu] = {};
    useFolder(kGame);
    ui().setVisible(el::interceptionButton, true);

    clock.click(el::interceptionButton);
    EXPECT_EQ(platform.deletesTried, std::vector<std::string>{kMenu});
    EXPECT_FALSE(platform.files.count(kMenu));
    EXPECT_FALSE(ui().visible(el::interceptionButton));
    EXPECT_TRUE(ui().visible(el::interceptionNotice));
    EXPECT_TRUE(ui().visible(el::interceptionHint));
    EXPECT_EQ(ui().period(el::interceptionTimer), 1000);

    platform.files[kMenu] = {};
    clock.advance(1000);
    EXPECT_FALSE(platform.files.count(kMenu)) << "recreated file is gone at the next tick";
}

TEST_F(RepairTest, TicksDeleteUnderWhateverFolderIsChosenNow) {
    useFolder(kGame);
    clock.click(el::interceptionButton);
    platform.deletesTried.clear();

    platform.pickerAnswers.push_back("E:\\Game2");
    clock.click(el::browseButton);
    clock.advance(1000);
    EXPECT_NE(std::find(platform.deletesTried.begin(), platform.deletesTried.end(),
                        "E:\\Game2\\cstrike_schinese\\resource\\GameMenu.res"),
              platform.deletesTried.end());
    EXPECT_EQ(std::find(platform.deletesTried.begin(), platform.deletesTried.end(), kMenu),
              platform.deletesTried.end());
}

TEST_F(RepairTest, FailedDeletesStaySilentAndAreRetried) {
    platform.files[kMenu] = {};
    platform.failingDeletes[kMenu] = "另一个程序正在使用此文件，进程无法访问。 (错误代码 32)";
    useFolder(kGame);
    clock.click(el::interceptionButton);
    clock.advance(3000);
    EXPECT_EQ(platform.deletesTried.size(), 4u);
    EXPECT_TRUE(platform.messages.empty());

    platform.failingDeletes.clear();
    clock.advance(1000);
    EXPECT_FALSE(platform.files.count(kMenu));
}

TEST_F(RepairTest, InterceptionButtonReturnsAtTheNextValidCheck) {
    makeGame();
    useFolder(kGame);
    clock.advance(1000);
    ASSERT_TRUE(ui().visible(el::interceptionButton));
    clock.click(el::interceptionButton);
    EXPECT_FALSE(ui().visible(el::interceptionButton));
    clock.advance(1000);
    EXPECT_TRUE(ui().visible(el::interceptionButton));
    EXPECT_TRUE(ui().visible(el::interceptionNotice));
}

TEST_F(RepairTest, EmptyPathBoxDeletesNothing) {
    clock.click(el::interceptionButton);
    clock.advance(5000);
    EXPECT_TRUE(platform.deletesTried.empty());
    EXPECT_EQ(ui().period(el::interceptionTimer), 1000);
}

TEST_F(RepairTest, NoticeClickChangesNothingAndTheUsageLinkOpensTheUsageWindow) {
    useFolder(kGame);
    clock.click(el::interceptionButton);
    clock.click(el::interceptionNotice);
    EXPECT_TRUE(ui().visible(el::interceptionNotice));
    clock.click(el::usageLink);
    EXPECT_EQ(platform.usageWindowsOpened, 1);
}

}  // namespace
}  // namespace halvorn
