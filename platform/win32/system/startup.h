// What the process settles before its first window: how it loads DLLs and
// meets errors, that only one Halvorn runs, and whether it runs from a
// folder that will vanish.
#pragma once

#include <windows.h>

#include <string>

namespace halvorn::win32 {

// No critical-error boxes ("no disk in drive A:") for a path the game
// folder names, and DLLs loaded later only from the system folder, never
// from beside the program (where a downloaded archive may have put any).
void hardenProcess();

// Holds the per-session mutex that marks the running Halvorn.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another Halvorn of this session was there first.
    bool first() const { return first_; }

    // Brings the other Halvorn's window to the front, restored if it was
    // minimized. It may still be starting, so its window is waited for a
    // little; false when none showed up.
    static bool activateOther();

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

// The program's folder when it lies inside the user's temporary folder,
// where archive tools unpack what they run; empty otherwise.
std::string runningFromTemporaryFolder();

}  // namespace halvorn::win32
