// Drawing helpers shared by the skin window's two halves: building the
// child windows and painting them.
#pragma once

#include <windows.h>

#include <string>

namespace halvorn::win32 {

// Set on a button while the pointer is over it.
inline constexpr wchar_t kHoverProp[] = L"HalvornHover";

inline bool hovered(HWND hwnd) { return GetPropW(hwnd, kHoverProp) != nullptr; }

void fillRect(HDC dc, const RECT& r, COLORREF colour);
void frameRect(HDC dc, const RECT& r, COLORREF colour);
std::wstring windowText(HWND hwnd);

// Subclass procedure of the skinned edit box (id 2).
LRESULT CALLBACK centredEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR);

}  // namespace halvorn::win32
