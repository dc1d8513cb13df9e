#include <gtest/gtest.h>

#include "app/start_choice.h"

namespace halvorn {
namespace {

TEST(StartChoice, OneHalvornAndTheAdministratorsOneWins) {
    using O = OtherHalvorn;
    using E = Elevation;
    using C = StartChoice;
    struct Case {
        O found;
        E self, other;
        C choice;
    };
    const Case cases[] = {
        {O::None, E::Normal, E::Unknown, C::Run},
        {O::None, E::Administrator, E::Unknown, C::Run},
        // The usual second start.
        {O::Reachable, E::Normal, E::Normal, C::BringOtherForward},
        // Following the advice: started as administrator over a normal one.
        {O::Reachable, E::Administrator, E::Normal, C::TakeOver},
        {O::Reachable, E::Administrator, E::Administrator, C::BringOtherForward},
        // The running one could not be asked: never close what is not known.
        {O::Reachable, E::Administrator, E::Unknown, C::BringOtherForward},
        {O::Reachable, E::Normal, E::Unknown, C::BringOtherForward},
        {O::Reachable, E::Normal, E::Administrator, C::BringOtherForward},
        // A normal start may not even open an administrator's mark.
        {O::Unreachable, E::Normal, E::Unknown, C::SayAdministratorRunning},
        {O::Unreachable, E::Unknown, E::Unknown, C::SayAdministratorRunning},
        {O::Unreachable, E::Administrator, E::Unknown, C::BringOtherForward},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseStart(c.found, c.self, c.other), c.choice)
            << static_cast<int>(c.found) << " " << static_cast<int>(c.self) << " " << static_cast<int>(c.other);
    }
}

}  // namespace
}  // namespace halvorn
