// What the process settles before its first window: how it loads DLLs and
// meets errors, that only one Halvorn runs, and whether it runs from a
// folder that will vanish.
#pragma once

#include <windows.h>

#include <string>

#include "app/start_choice.h"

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

    // What was found of another Halvorn of this session.
    OtherHalvorn found() const { return found_; }

    // The other Halvorn's main window; it may still be starting, so it is
    // waited for a little. Null when none showed up.
    static HWND otherWindow();

    // Brings the other Halvorn's window to the front, restored if it was
    // minimized; false when none showed up.
    static bool activateOther();

    // Closes the other Halvorn's window `other` and waits for its process to
    // end, then holds the mark anew, made by this process. False when it did
    // not end in time.
    bool takeOverFrom(HWND other);

private:
    HANDLE mutex_ = nullptr;
    OtherHalvorn found_ = OtherHalvorn::None;
};

// Whether this process, or the one that owns `window`, runs elevated.
Elevation elevationOfThisProcess();
Elevation elevationOfWindow(HWND window);

// The game folder shown in another Halvorn's main window: the text of its
// path box, read by window messages. Empty when there is none.
std::string gameFolderShownBy(HWND other);

// An elevated window takes no messages from normal programs unless it says
// so: Explorer's drops (WM_DROPFILES and the two messages that carry their
// data) are let through.
void acceptDropsFromNormalPrograms(HWND window);

// The program's folder when it lies inside the user's temporary folder,
// where archive tools unpack what they run; empty otherwise.
std::string runningFromTemporaryFolder();

}  // namespace halvorn::win32
