// What screen readers learn about our painted controls beyond what the
// plain windows tell them: that a page header is a page tab and which one
// is selected, and that the status label's changes are worth reading out.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

// The header is announced as a page tab from now on.
void announceAsPageTab(HWND header);

// Whether the page tab is the selected one; announces a change.
void setPageTabSelected(HWND header, bool selected);

// The label is a polite live region: its new captions are read out
// without the focus moving there. Screen readers learn so from the first
// time one asks about the label.
void markLiveRegion(HWND label);

// Tells screen readers that the live region's caption has just changed.
void announceLiveChange(HWND label);

}  // namespace halvorn::win32
