#include "model/windows.h"

#include "model/names.h"
#include "model/texts.h"

namespace halvorn {
namespace {

constexpr Font kDefault{};
constexpr Font kSong12{"宋体", 12, 400, false};
constexpr Font kSong12Bold{"宋体", 12, 700, false};
constexpr Font kHei17{"黑体", 17, 400, false};
constexpr Font kKai19{"楷体", 19, 400, false};
constexpr Font kPlain14Bold{nullptr, 14, 700, false};
constexpr Font kPlain10Italic{nullptr, 10, 400, true};

constexpr Page kNoPage = Page::None;
constexpr Page kFirst = Page::First;
constexpr Page kSecond = Page::Second;

constexpr FocusStop pageHeader(int page) { return {nullptr, page}; }
constexpr FocusStop stop(const char* element) { return {element, -1}; }

WindowDef buildMainWindow() {
    using namespace el;
    WindowDef w{text::mainTitle, 282, 313, true, {}, {text::firstPage, text::secondPage}, {}, {}, {}};
    w.elements = {
        // name, kind, parent, page, place, visible, text, colour, font, period
        {frame, Kind::Frame, nullptr, kNoPage, {0, 0, 282, 313}, true, text::mainTitle, kBlack, kDefault, 0},
        {tabControl, Kind::TabControl, nullptr, kNoPage, {1, 30, 280, 258}, true, "", 0xFF000000u, kDefault, 0},
        {loadingCover, Kind::Cover, nullptr, kNoPage, {1, 30, 280, 258}, true, "", 0xFFFFFFFFu, kDefault, 0},
        {loadingLabel, Kind::Label, loadingCover, kNoPage, {111, 111, 80, 24}, true, text::loading, 0xFF000000u, kDefault, 0},
        {creditLabel, Kind::SkinLabel, nullptr, kNoPage, {4, 295, 132, 14}, true, text::credit, kBlack, kSong12Bold, 0},
        {usageLink, Kind::Link, nullptr, kNoPage, {225, 293, 50, 14}, true, text::usage, kLinkBlue, kDefault, 0},
        // In the gap between the credit's box and the usage link, wide
        // enough for the caption with a two-digit count.
        {healthLink, Kind::Link, nullptr, kNoPage, {138, 293, 86, 14}, true, text::healthCheck, kLinkBlue, kDefault, 0},
        {pathHolder, Kind::Edit, nullptr, kNoPage, {88, 336, 120, 40}, true, "", 0xFF000000u, kDefault, 0},

        {promptLabel, Kind::SkinLabel, tabControl, kFirst, {9, 42, 232, 26}, true, text::chooseFolder, kBlack, kSong12, 0},
        {pathBox, Kind::SkinEdit, tabControl, kFirst, {11, 65, 192, 25}, true, "", kBlack, kDefault, 0},
        {browseButton, Kind::Button, tabControl, kFirst, {208, 65, 63, 25}, true, text::browse, kBlack, kDefault, 0},
        {statusLabel, Kind::SkinLabel, tabControl, kFirst, {12, 101, 232, 26}, true, text::statusInitial, kErrorRed, kSong12, 0},
        {interceptionButton, Kind::IconButton, tabControl, kFirst, {10, 127, 118, 30}, false, text::startInterception, kBlack, kDefault, 0, Icon::Leaves},
        {interceptionNotice, Kind::SkinLabel, tabControl, kFirst, {9, 172, 263, 26}, false, text::interceptionActive, kOkGreen, kHei17, 0},
        {interceptionHint, Kind::SkinLabel, tabControl, kFirst, {12, 204, 232, 46}, false, text::interceptionHint, kBlack, kSong12, 0},
        // Beside the start button, which each valid check shows again: two
        // lines, the count and a file that could not be cleaned.
        {guardNotice, Kind::SkinLabel, tabControl, kFirst, {134, 127, 140, 30}, false, "", kOkGreen, kSong12, 0},
        // A game folder found while the chosen one is incorrect: in the
        // strip between the page headers and the prompt, the one place of
        // the page that no other control ever takes.
        {foundFolderLabel, Kind::SkinLabel, tabControl, kFirst, {9, 25, 168, 16}, false, "", kBlack, kSong12, 0, Icon::None, Picture::None, true},
        {useFoundButton, Kind::Button, tabControl, kFirst, {180, 23, 92, 19}, false, text::useFoundFolder, kBlack, kDefault, 0},

        {agreementPanel, Kind::GroupBox, tabControl, kSecond, {6, 23, 264, 226}, true, text::agreementTitle, kPurple, kDefault, 0},
        {agreementText, Kind::SkinLabel, agreementPanel, kNoPage, {13, 28, 240, 160}, true, text::agreement, kBlack, kDefault, 0},
        {agreeButton, Kind::IconButton, agreementPanel, kNoPage, {84, 187, 96, 26}, true, text::agree, kBlack, kDefault, 0, Icon::Tick},
        {hintLabel, Kind::SkinLabel, tabControl, kSecond, {71, 58, 168, 26}, false, text::repairImpossible, kErrorRed, kDefault, 0},
        {repairButton, Kind::IconButton, tabControl, kSecond, {81, 97, 118, 30}, false, text::repair, kBlack, kDefault, 0, Icon::Peach},
        // Beyond the tab control's right edge, so never seen; kept for
        // faithfulness to the definitions.
        {forceRepairButton, Kind::IconButton, tabControl, kSecond, {328, 256, 112, 30}, true, text::forceRepair, kBlack, kDefault, 0, Icon::Peach},

        {checkTimer, Kind::Timer, nullptr, kNoPage, {}, false, "", 0, kDefault, 1000},
        {interceptionTimer, Kind::Timer, tabControl, kNoPage, {}, false, "", 0, kDefault, 0},
        {hintTimer, Kind::Timer, agreementPanel, kNoPage, {}, false, "", 0, kDefault, 1000},
        {fillTimer, Kind::Timer, tabControl, kNoPage, {}, false, "", 0, kDefault, 4000},
    };
    // Reading order: the page headers, each page's controls top to bottom
    // and left to right, then the footer's link. The repair button comes
    // before the agree button because it lies higher; the two are never
    // shown together.
    w.focusOrder = {
        pageHeader(0),        pageHeader(1),
        stop(useFoundButton),
        stop(pathBox),        stop(browseButton), stop(interceptionButton),
        stop(repairButton),   stop(agreeButton),
        stop(healthLink),     stop(usageLink),
    };
    // The status label is the verdict on the folder; a person who cannot
    // see it changing must still hear it, and hear a folder found for it.
    w.liveLabels = {statusLabel, foundFolderLabel};
    return w;
}

WindowDef buildUsageWindow() {
    using namespace el;
    WindowDef w{text::usageTitle, 521, 564, false, {}, {}, {}, {}, {}};
    // Listed bottom to top, as the definitions stack them.
    w.elements = {
        {frame, Kind::Frame, nullptr, kNoPage, {0, 0, 521, 564}, true, text::usageTitle, kBlack, kDefault, 0},
        {iconCredit, Kind::Label, nullptr, kNoPage, {221, 527, 80, 32}, true, text::iconCredit, 0xFF000000u, kPlain10Italic, 0},
        {creditLine, Kind::Label, nullptr, kNoPage, {195, 509, 152, 32}, true, text::creditLine, 0xFF000000u, kPlain14Bold, 0},
        {donationPicture, Kind::Picture, nullptr, kNoPage, {24, 171, 472, 322}, true, "", 0, kDefault, 0, Icon::None, Picture::Donation},
        {versionLabel, Kind::Label, nullptr, kNoPage, {54, 71, 432, 176}, true, text::version, 0xFF000000u, kKai19, 0},
    };
    return w;
}

WindowDef buildHealthWindow() {
    using namespace el;
    WindowDef w{text::healthCheck, 740, 400, false, {}, {}, {}, {}, {}};
    w.elements = {
        {frame, Kind::Frame, nullptr, kNoPage, {0, 0, 740, 400}, true, text::healthCheck, kBlack, kDefault, 0},
        {healthSummary, Kind::Label, nullptr, kNoPage, {14, 40, 712, 20}, true, text::nothingFound, 0xFF000000u, kDefault, 0},
        {healthList, Kind::ListView, nullptr, kNoPage, {14, 64, 712, 244}, true, "", 0xFF000000u, kDefault, 0},
        {undoNote, Kind::Label, nullptr, kNoPage, {14, 312, 712, 38}, true, "", 0xFF000000u, kDefault, 0},
        {cleanButton, Kind::Button, nullptr, kNoPage, {14, 356, 100, 30}, true, text::cleanSelected, kBlack, kDefault, 0},
        {undoButton, Kind::Button, nullptr, kNoPage, {124, 356, 110, 30}, true, text::undoLastCleaning, kBlack, kDefault, 0},
        {putBackButton, Kind::Button, nullptr, kNoPage, {244, 356, 100, 30}, true, text::putBackSelected, kBlack, kDefault, 0},
        {copyButton, Kind::Button, nullptr, kNoPage, {354, 356, 100, 30}, true, text::copyReport, kBlack, kDefault, 0},
        {closeButton, Kind::Button, nullptr, kNoPage, {626, 356, 100, 30}, true, text::close, kBlack, kDefault, 0},
    };
    w.focusOrder = {stop(healthList), stop(cleanButton), stop(undoButton), stop(putBackButton), stop(copyButton), stop(closeButton)};
    // The verdict changes after every cleaning; a person who cannot see it
    // must still hear it.
    w.liveLabels = {healthSummary};
    w.listColumns = {{text::columnFile, 250}, {text::columnContent, 200}, {text::columnExplanation, 240}};
    return w;
}

}  // namespace

const WindowDef& healthWindowDef() {
    static const WindowDef def = buildHealthWindow();
    return def;
}

const WindowDef& mainWindowDef() {
    static const WindowDef def = buildMainWindow();
    return def;
}

const WindowDef& usageWindowDef() {
    static const WindowDef def = buildUsageWindow();
    return def;
}

}  // namespace halvorn
