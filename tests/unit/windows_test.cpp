#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/names.h"
#include "app/windows.h"

namespace halvorn {
namespace {

const ElementDef& find(const WindowDef& w, const std::string& name) {
    for (const ElementDef& e : w.elements)
        if (name == e.name) return e;
    throw std::out_of_range(name);
}

TEST(WindowDefinitions, NamesAreUniqueAndParentsExist) {
    for (const WindowDef* w : {&mainWindowDef(), &usageWindowDef()}) {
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

}  // namespace
}  // namespace halvorn
