#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/names.h"
#include "model/windows.h"

namespace halvorn {
namespace {

const ElementDef& find(const WindowDef& w, const std::string& name) {
    for (const ElementDef& e : w.elements)
        if (name == e.name) return e;
    throw std::out_of_range(name);
}

TEST(WindowDefinitions, NamesAreUniqueAndParentsExist) {
    for (const WindowDef* w : {&mainWindowDef(), &usageWindowDef(), &healthWindowDef()}) {
        std::set<std::string> names;
        for (const ElementDef& e : w->elements) {
            EXPECT_TRUE(names.insert(e.name).second) << e.name;
            if (e.parent) {
                EXPECT_TRUE(names.count(e.parent)) << e.name << " comes before its parent";
            }
        }
    }
}

TEST(WindowDefinitions, VisibleControlsOfThePagesFitInsideTheirParents) {
    const WindowDef& w = mainWindowDef();
    for (const ElementDef& e : w.elements) {
        if (e.kind == Kind::Timer || !e.parent || e.name == std::string(el::forceRepairButton)) continue;
        const ElementDef& parent = find(w, e.parent);
        EXPECT_LE(e.place.left + e.place.width, parent.place.width) << e.name;
        EXPECT_LE(e.place.top + e.place.height, parent.place.height) << e.name;
    }
}

TEST(WindowDefinitions, InitialStateMatchesTheLayout) {
    const WindowDef& w = mainWindowDef();
    EXPECT_EQ(std::string(w.title), "HalvornV1 ");
    EXPECT_EQ(w.width, 282);
    EXPECT_EQ(w.height, 313);
    for (const char* hidden : {el::interceptionButton, el::interceptionNotice, el::interceptionHint,
                               el::hintLabel, el::repairButton})
        EXPECT_FALSE(find(w, hidden).visible) << hidden;
    EXPECT_EQ(find(w, el::checkTimer).period, 1000);
    EXPECT_EQ(find(w, el::hintTimer).period, 1000);
    EXPECT_EQ(find(w, el::fillTimer).period, 4000);
    EXPECT_EQ(find(w, el::interceptionTimer).period, 0);
    EXPECT_GE(find(w, el::pathHolder).place.top, w.height) << "the path holder is out of sight";
}

TEST(WindowDefinitions, HealthLinkFitsBetweenTheCreditAndTheUsageLinkWithoutMovingThem) {
    const WindowDef& w = mainWindowDef();
    const Place credit = find(w, el::creditLabel).place, usage = find(w, el::usageLink).place;
    const Place health = find(w, el::healthLink).place;
    EXPECT_EQ((std::vector<int>{credit.left, credit.top, credit.width, credit.height}),
              (std::vector<int>{4, 295, 132, 14}));
    EXPECT_EQ((std::vector<int>{usage.left, usage.top, usage.width, usage.height}),
              (std::vector<int>{225, 293, 50, 14}));
    EXPECT_LT(credit.left + credit.width, health.left);
    EXPECT_LT(health.left + health.width, usage.left);
    EXPECT_EQ(health.top, usage.top);
    EXPECT_EQ(health.height, usage.height);
}

// The found folder's offer takes the strip above the prompt: it covers none
// of the first page's own controls nor the guard's notice. Places scale by
// their edges, so what is apart here stays apart at every display scale.
TEST(WindowDefinitions, TheOfferCoversNoOtherControlOfTheFirstPage) {
    const WindowDef& w = mainWindowDef();
    const auto apart = [](const Place& a, const Place& b) {
        return a.left + a.width <= b.left || b.left + b.width <= a.left || a.top + a.height <= b.top ||
               b.top + b.height <= a.top;
    };
    for (const char* offer : {el::foundFolderLabel, el::useFoundButton}) {
        const ElementDef& o = find(w, offer);
        for (const ElementDef& e : w.elements) {
            if (e.page != o.page || e.parent != o.parent || &e == &o) continue;
            EXPECT_TRUE(apart(o.place, e.place)) << offer << " covers " << e.name;
        }
    }
}

TEST(WindowDefinitions, HealthWindowElementsLieInsideItAndBelowItsTitleStrip) {
    const WindowDef& w = healthWindowDef();
    for (const ElementDef& e : w.elements) {
        if (e.kind == Kind::Frame) continue;
        EXPECT_GE(e.place.top, 30) << e.name;
        EXPECT_LE(e.place.left + e.place.width, w.width) << e.name;
        EXPECT_LE(e.place.top + e.place.height, w.height) << e.name;
    }
    int columns = 0;
    for (const ListColumn& c : w.listColumns) columns += c.width;
    EXPECT_LE(columns + 20, find(w, el::healthList).place.width) << "room for the scroll bar";
}

// Where a stop of the keyboard's walk lies in the window. Page headers lie
// along the tab control's top edge, in page order from the left, in the strip
// above the first page content (23 pixels below the edge at the least).
Place windowPlace(const WindowDef& w, const FocusStop& s) {
    if (!s.element) {
        const Place tab = find(w, el::tabControl).place;
        return {tab.left + s.pageHeader, tab.top, 1, 23};
    }
    Place p = find(w, s.element).place;
    for (const char* parent = find(w, s.element).parent; parent; parent = find(w, parent).parent) {
        p.left += find(w, parent).place.left;
        p.top += find(w, parent).place.top;
    }
    return p;
}

// Reading order: a box that shares most of its height with another lies in
// the same line and reads after it when further right; otherwise the higher
// box reads first.
bool readsBefore(const Place& a, const Place& b) {
    const int overlap = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    if (2 * overlap >= std::min(a.height, b.height)) return a.left < b.left;
    return a.top < b.top;
}

// The page a stop is shown on; None for what every page shows.
Page pageOf(const WindowDef& w, const FocusStop& s) {
    if (!s.element) return Page::None;
    for (const ElementDef* e = &find(w, s.element);; e = &find(w, e->parent))
        if (e->page != Page::None || !e->parent) return e->page;
}

std::string nameOf(const FocusStop& s) {
    return s.element ? s.element : "page header " + std::to_string(s.pageHeader);
}

TEST(FocusOrder, FollowsTheReadingOrderOfThePlaces) {
    const WindowDef& w = mainWindowDef();
    const auto& order = w.focusOrder;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j) {
            // Controls of different pages are never seen together.
            const Page a = pageOf(w, order[i]), b = pageOf(w, order[j]);
            if (a != Page::None && b != Page::None && a != b) continue;
            EXPECT_FALSE(readsBefore(windowPlace(w, order[j]), windowPlace(w, order[i])))
                << nameOf(order[j]) << " reads before " << nameOf(order[i]) << " but comes after it";
        }
}

TEST(FocusOrder, ListsEveryReachableControlAndEveryHeaderOnce) {
    for (const WindowDef* w : {&mainWindowDef(), &usageWindowDef(), &healthWindowDef()}) {
        std::multiset<std::string> listed, expected;
        for (const FocusStop& s : w->focusOrder) listed.insert(nameOf(s));
        for (size_t page = 0; page < w->pageTitles.size(); ++page)
            expected.insert(nameOf({nullptr, static_cast<int>(page)}));
        for (const ElementDef& e : w->elements) {
            // Beyond its parent's edge an element can be neither seen nor reached.
            const int parentWidth = e.parent ? find(*w, e.parent).place.width : w->width;
            const int parentHeight = e.parent ? find(*w, e.parent).place.height : w->height;
            if (takesFocus(e.kind) && e.place.left < parentWidth && e.place.top < parentHeight)
                expected.insert(e.name);
        }
        EXPECT_EQ(listed, expected) << w->title;
    }
}

}  // namespace
}  // namespace halvorn
