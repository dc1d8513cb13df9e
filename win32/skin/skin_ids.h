// Control ids and private messages shared by the files of the skin window.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

inline constexpr int kMinimizeId = 50;
inline constexpr int kCloseId = 51;
inline constexpr int kHeaderId = 60;    // + page
inline constexpr int kElementId = 100;  // + index in the definition

// Set by a new window on itself: what its first frame does without comes
// after it. A timer rather than a posted message, because its message comes
// only once the queue is empty: the window's painting has reached the
// screen by then (Wine shows it when the thread next waits). Below
// kElementId, so no element's timer has its id.
inline constexpr UINT_PTR kFinishCreatingTimer = 1;

}  // namespace halvorn::win32
