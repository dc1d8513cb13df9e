// The common controls 6, with their visual styles, for the windows that
// show them: message boxes, the folder picker, the usage and health
// windows, the path box's tip. The main window draws every control of its
// own and shows none of theirs, so it starts without them: loading them
// costs every start several megabytes and tens of milliseconds before the
// first paint. Their manifest is a resource of its own, made active on the
// thread while such a window is made and shown.
#pragma once

#include <windows.h>

namespace halvorn::win32::controls {

// While one lives, the windows made on this thread are the common
// controls 6 and show visual styles. Scopes nest.
class StyledScope {
public:
    StyledScope();
    ~StyledScope();
    StyledScope(const StyledScope&) = delete;
    StyledScope& operator=(const StyledScope&) = delete;

private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Registers the common control classes `classes` (ICC_... flags) of the
// common controls 6; false when they cannot be had.
bool registerClasses(DWORD classes);

}  // namespace halvorn::win32::controls
