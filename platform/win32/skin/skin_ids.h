// Control ids and private messages shared by the files of the skin window.
#pragma once

#include <windows.h>

namespace halvorn::win32 {

inline constexpr int kMinimizeId = 50;
inline constexpr int kCloseId = 51;
inline constexpr int kHeaderId = 60;    // + page
inline constexpr int kElementId = 100;  // + index in the definition

// Posted by a new window to itself: what its first paint does without
// comes after it.
inline constexpr UINT kFinishCreating = WM_APP + 1;

}  // namespace halvorn::win32
