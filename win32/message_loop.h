#pragma once

#include <functional>

namespace halvorn::win32 {

// Runs the thread's messages until `done()` holds, with the keyboard
// handling of every Halvorn window: Tab and Shift+Tab between controls in
// the window's focus order, the arrows between page headers and buttons,
// Enter and Space on the focused button, Ctrl+Tab between pages, Escape
// closing a modal window. Returns false when the program is quitting.
bool runMessagesUntil(const std::function<bool()>& done);

// Every Halvorn window of this thread shows its state: after work that
// ended outside an event of its own (a finished job).
void applyAllWindows();

}  // namespace halvorn::win32
