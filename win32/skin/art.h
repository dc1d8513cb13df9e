// Fonts, colours and pictures of the skin, loaded once and shared by every
// window.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "model/elements.h"

struct IWICImagingFactory;
struct IWICBitmap;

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
// Lengths at 96 DPI; scaled like every other place.
inline constexpr int titleHeight = 30;
inline constexpr int headerHeight = 22;
}  // namespace skin

// The RGB part of an ARGB colour; the skin draws text opaque.
inline COLORREF rgbOf(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

enum class SysButton { Close, Minimize };
enum class ButtonLook { Normal, Hover, Pressed };

// A decoded picture: a 32-bit top-down DIB section of premultiplied BGRA,
// ready for GdiAlphaBlend at its own size.
struct Bitmap {
    HBITMAP handle = nullptr;
    int width = 0;
    int height = 0;
};

class Art {
public:
    Art();
    ~Art();
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;

    // A window tells which DPI it shows at; fonts made for a DPI that no
    // window shows at any more are deleted.
    void retainDpi(int dpi);
    void releaseDpi(int dpi);

    // The font at its size for the DPI.
    HFONT font(const Font& wanted, int dpi);
    HFONT defaultFont(int dpi) { return font(Font{}, dpi); }
    HBRUSH brush(COLORREF colour);
    HICON appIcon(int size);

    // Images of the set for the DPI; null when one cannot be decoded.
    const Bitmap* titleIcon(int dpi);
    const Bitmap* sysButton(SysButton which, ButtonLook look, int dpi);
    const Bitmap* icon(Icon which, int dpi);
    // The picture resampled once to exactly this size.
    const Bitmap* picture(Picture which, int width, int height);

private:
    struct CachedFont {
        HFONT handle;
        std::set<int> dpis;  // the DPIs it was asked for at
    };

    const Bitmap* image(int resourceId);
    IWICImagingFactory* imaging();
    IWICBitmap* decodedDonation();
    std::wstring faceFor(const char* face);

    std::map<std::wstring, bool> faceKnown_;
    std::map<std::tuple<std::wstring, int, int, bool>, CachedFont> fonts_;
    std::map<int, int> dpiUsers_;
    std::map<COLORREF, HBRUSH> brushes_;
    std::map<int, Bitmap> images_;
    std::map<std::pair<int, int>, Bitmap> donations_;
    std::map<int, HICON> icons_;
    IWICImagingFactory* imaging_ = nullptr;
    IWICBitmap* donation_ = nullptr;
    bool imagingTried_ = false;
    bool donationTried_ = false;
};

}  // namespace halvorn::win32
