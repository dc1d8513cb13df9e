// The path box is narrower than most game paths. The end of a path, where
// the game's own folder name stands, is what a person needs to see; the
// whole path shows in a tip under the pointer.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

// Gives the box a tip that will show its whole text in the box's font. The
// tip is made when the pointer first comes over the box: it needs the
// common controls, which nothing else of the main window does.
void attachWholeTextTip(HWND box);

// The tip follows the box's font when the display scale changes.
void setWholeTextTipFont(HWND box, HFONT font);

// Call after the box's text was set: scrolls its end into view and puts
// the new text in the tip.
void showTextEnd(HWND box);

}  // namespace halvorn::win32
