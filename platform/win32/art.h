// Fonts, colours and pictures of the skin, loaded once and shared by every
// window.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "app/elements.h"

namespace Gdiplus {
class Image;
}

namespace halvorn::win32 {

namespace skin {
inline constexpr COLORREF ground = RGB(236, 241, 246);      // window ground
inline constexpr COLORREF titleStrip = RGB(112, 172, 214);
inline constexpr COLORREF page = RGB(255, 255, 255);        // page area, panels, cover
inline constexpr COLORREF border = RGB(163, 180, 197);
inline constexpr COLORREF headerIdle = RGB(222, 229, 236);
inline constexpr COLORREF headerHover = RGB(238, 243, 248);
inline constexpr COLORREF buttonFace = RGB(246, 248, 250);
inline constexpr COLORREF buttonHover = RGB(229, 241, 251);
inline constexpr COLORREF buttonPressed = RGB(204, 228, 247);
inline constexpr COLORREF buttonBorder = RGB(142, 160, 178);
inline constexpr COLORREF buttonHoverBorder = RGB(60, 127, 177);
inline constexpr COLORREF disabledText = RGB(160, 160, 160);
inline constexpr COLORREF linkHover = RGB(0, 120, 215);
inline constexpr COLORREF linkPressed = RGB(128, 0, 0);
inline constexpr int titleHeight = 30;
inline constexpr int headerHeight = 22;
}  // namespace skin

// The RGB part of an ARGB colour; the skin draws text opaque.
inline COLORREF rgbOf(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

enum class SysButton { Close, Minimize };
enum class ButtonLook { Normal, Hover, Pressed };

class Art {
public:
    Art();
    ~Art();
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;

    HFONT font(const Font& wanted);
    HFONT defaultFont() { return font(Font{}); }
    HBRUSH brush(COLORREF colour);
    HICON appIcon(int size);

    Gdiplus::Image* sysButton(SysButton which, ButtonLook look);
    Gdiplus::Image* icon(Icon which);
    Gdiplus::Image* picture(Picture which);

private:
    Gdiplus::Image* image(int resourceId);
    std::wstring faceFor(const char* face);

    ULONG_PTR gdiplusToken_ = 0;
    std::map<std::wstring, bool> faceKnown_;
    std::map<std::tuple<std::wstring, int, int, bool>, HFONT> fonts_;
    std::map<COLORREF, HBRUSH> brushes_;
    std::map<int, std::unique_ptr<Gdiplus::Image>> images_;
    std::map<int, HICON> icons_;
};

}  // namespace halvorn::win32
