// The path box is narrower than most game paths. The end of a path, where
// the game's own folder name stands, is what a person needs to see; the
// whole path shows in a tip under the pointer.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

// Gives the box a tip that will show its whole text, in this font.
void attachWholeTextTip(HWND box, HFONT font);

// The tip follows the box's font when the display scale changes.
void setWholeTextTipFont(HWND box, HFONT font);

// Call after the box's text was set: scrolls its end into view and puts
// the new text in the tip.
void showTextEnd(HWND box);

}  // namespace halvorn::win32
