// Drawing helpers shared by the skin window's two halves: building the
// child windows and painting them.
#pragma once

#include <windows.h>

#include <string>

#include "win32/skin/art.h"

namespace halvorn::win32 {

// Set on a button while the pointer is over it.
inline constexpr wchar_t kHoverProp[] = L"HalvornHover";

inline bool hovered(HWND hwnd) { return GetPropW(hwnd, kHoverProp) != nullptr; }

void fillRect(HDC dc, const RECT& r, COLORREF colour);
// A frame of lines this many pixels thick, inside r.
void frameRect(HDC dc, const RECT& r, COLORREF colour, int thickness);
// The bitmap at its own size, centred in the box, blended by its alpha.
void drawBitmap(HDC dc, const Bitmap* bitmap, const RECT& box);
std::wstring windowText(HWND hwnd);

// Subclass procedure of the skinned edit box; its data is the SkinWindow
// that owns it.
LRESULT centredEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR);

}  // namespace halvorn::win32
