#include "app/start_choice.h"

namespace halvorn {

StartChoice chooseStart(OtherHalvorn found, Elevation self, Elevation other) {
    switch (found) {
        case OtherHalvorn::None:
            return StartChoice::Run;
        case OtherHalvorn::Unreachable:
            // Only a higher integrity level keeps its mark from this one;
            // its window would not take this one's messages either.
            return self == Elevation::Administrator ? StartChoice::BringOtherForward
                                                    : StartChoice::SayAdministratorRunning;
        case OtherHalvorn::Reachable:
            // The player followed the advice to run as administrator: the
            // normal one could not do what is needed, so it gives way. A
            // higher integrity level may close a lower one's window.
            if (self == Elevation::Administrator && other == Elevation::Normal) return StartChoice::TakeOver;
            return StartChoice::BringOtherForward;
    }
    return StartChoice::Run;
}

}  // namespace halvorn
