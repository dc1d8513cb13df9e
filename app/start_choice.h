// What a start of Halvorn does when another one may be running in the same
// session: one Halvorn at a time, and running as administrator, as the
// advice says, must take effect.
#pragma once

namespace halvorn {

// What the start found of the session's mark of a running Halvorn.
enum class OtherHalvorn {
    None,        // no mark: this is the only one
    Reachable,   // the mark exists and could be opened
    Unreachable  // the mark exists but may not be opened: made by an administrator's Halvorn
};

enum class Elevation { Normal, Administrator, Unknown };

enum class StartChoice {
    Run,                      // the only Halvorn
    BringOtherForward,        // show the running one and end
    TakeOver,                 // close the running one, then run with its game folder
    SayAdministratorRunning,  // a message box says so, then end
};

// `self` is how this start runs; `other` how the running one does, Unknown
// when its window or process could not be asked.
StartChoice chooseStart(OtherHalvorn found, Elevation self, Elevation other);

}  // namespace halvorn
