// Painting of the skin: title strip, frame, tab headers, buttons, links,
// group boxes, the edit box's frame and the pictures.
#include "win32/skin/skin_paint.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>

#include "model/scale.h"
#include "win32/skin/skin_window.h"
#include "win32/skin/subclass.h"
#include "win32/system/text.h"

namespace halvorn::win32 {

// Uses the stock DC brush, so no brush is made or freed per call; the DC keeps the new brush
// colour afterwards.
void fillRect(HDC dc, const RECT& r, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void frameRect(HDC dc, const RECT& r, COLORREF colour, int thickness) {
    // The thickness is clamped to at least 1 and at most half the shorter side, so opposite bands
    // never cross. For example, a 10×6 rect asked for 5 gets t = min(5, 6/2) = 3.
    const int t = std::max(1, std::min(thickness, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top) / 2)));
    fillRect(dc, RECT{r.left, r.top, r.right, r.top + t}, colour);
    fillRect(dc, RECT{r.left, r.bottom - t, r.right, r.bottom}, colour);
    // The side bands run only between the top and bottom bands, so no corner is painted twice.
    fillRect(dc, RECT{r.left, r.top + t, r.left + t, r.bottom - t}, colour);
    fillRect(dc, RECT{r.right - t, r.top + t, r.right, r.bottom - t}, colour);
}

// Nothing scales the bitmap, so one larger than the box spills past it equally on both sides. For
// example, a 16-wide bitmap in a 30-wide box starts at box.left + 7.
void drawBitmap(HDC dc, const Bitmap* bitmap, const RECT& box) {
    if (!bitmap) return;
    HDC source = CreateCompatibleDC(dc);
    // If no memory DC can be had, nothing is drawn.
    if (!source) return;
    HGDIOBJ old = SelectObject(source, bitmap->handle);
    // Constant alpha 255 with AC_SRC_ALPHA blends by each pixel's own alpha only.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const int x = box.left + ((box.right - box.left) - bitmap->width) / 2;
    const int y = box.top + ((box.bottom - box.top) - bitmap->height) / 2;
    GdiAlphaBlend(dc, x, y, bitmap->width, bitmap->height, source, 0, 0, bitmap->width, bitmap->height, blend);
    // The old object is put back before DeleteDC, so the bitmap is not left selected in a deleted
    // DC.
    SelectObject(source, old);
    DeleteDC(source);
}

std::wstring windowText(HWND hwnd) {
    // One extra character makes room for the terminator GetWindowTextW writes. An empty window
    // gives a one-character buffer and then an empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    // Shrinks to the count actually copied, dropping the terminator.
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], static_cast<int>(text.size()))));
    return text;
}

// A single-line edit puts its text at the top; the skinned box centres it
// by growing the non-client area and painting that as the box's frame.
LRESULT centredEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR window) {
    // The subclass data is the owning SkinWindow, read anew on each message so padding and frame
    // follow its current scale.
    const int dpi = reinterpret_cast<const SkinWindow*>(window)->dpi();
    switch (msg) {
    case WM_NCCALCSIZE: {
        // With wp set, rgrc[0] holds the proposed window rect; otherwise lp is a plain RECT.
        // Either way it is shrunk in place into the client rect.
        RECT* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
        HDC dc = GetDC(hwnd);
        // The padding is measured from the box's own font. layout() sends SWP_FRAMECHANGED after a
        // font change so this runs again.
        HFONT old = SelectFont(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectFont(dc, old);
        ReleaseDC(hwnd, dc);
        const int inner = (r->bottom - r->top) - tm.tmHeight;
        // Example: a 24-high box with 16-high text gives inner 8, pad 4, and a 16-high client.
        // With inner 7, the top gets 3 and the bottom loses 4.
        const int pad = std::max(1, inner / 2);
        r->top += pad;
        r->bottom = std::max(r->top, r->bottom - (inner - pad));
        // A margin of 4 pixels at 96 DPI on each side keeps the text off the painted frame.
        r->left += scale(4, dpi);
        r->right -= scale(4, dpi);
        return 0;
    }
    case WM_NCPAINT: {
        HDC dc = GetWindowDC(hwnd);
        RECT window, client;
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        // The client rect goes to screen coordinates, then both rects are shifted so the window's
        // top-left is 0,0, as the window DC expects.
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
        OffsetRect(&client, -window.left, -window.top);
        OffsetRect(&window, -window.left, -window.top);
        // Clipping out the client leaves only the non-client band to paint, so the edit's own text
        // is not overdrawn.
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
        fillRect(dc, window, skin::page);
        frameRect(dc, window, GetFocus() == hwnd ? skin::buttonHoverBorder : skin::buttonBorder,
                  scaleThickness(1, dpi));
        ReleaseDC(hwnd, dc);
        // Returning without calling the next procedure keeps the default edge from being drawn
        // over this frame.
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Default handling comes first so focus has moved before the repaint reads GetFocus for
        // the frame colour.
        LRESULT r = callNextProcedure(hwnd, msg, wp, lp);
        // SWP_FRAMECHANGED forces a new non-client calculation and paint, so the frame colour
        // follows focus.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return r;
    }
    }
    return callNextProcedure(hwnd, msg, wp, lp);
}

namespace {

void drawLink(HDC dc, const RECT& r, const std::wstring& caption, HFONT font, COLORREF colour) {
    fillRect(dc, r, skin::page);
    HFONT old = SelectFont(dc, font);
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    lf.lfUnderline = TRUE;
    // An underlined copy of the font is made per draw. It is deleted only after the old font is
    // selected back in.
    HFONT underlined = CreateFontIndirectW(&lf);
    SelectFont(dc, underlined);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    RECT text = r;
    DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
    SelectFont(dc, old);
    DeleteObject(underlined);
}

// What a plain left-aligned static control draws, given the ground and
// colours our WM_CTLCOLORSTATIC answer gives it.
void drawAsStatic(HDC dc, const RECT& r, const std::wstring& text, HFONT font, COLORREF colour, COLORREF ground) {
    // The root uses this before the static windows exist, so the first frame looks as they will:
    // wrapped words, expanded tabs, and an opaque ground.
    fillRect(dc, r, ground);
    HFONT old = SelectFont(dc, font);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ground);
    SetTextColor(dc, colour);
    RECT box = r;
    DrawTextW(dc, text.c_str(), -1, &box, DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX);
    SelectFont(dc, old);
}

void drawSkinButton(HDC dc, const RECT& r, const std::wstring& caption, HFONT font, const Bitmap* icon,
                    bool hover, bool pressed, bool disabled, bool focus, int dpi) {
    // Disabled wins over pressed, and pressed over hover.
    COLORREF face = skin::buttonFace, edge = skin::buttonBorder;
    if (disabled) {
        face = RGB(240, 240, 240);
        edge = RGB(200, 205, 210);
    } else if (pressed) {
        face = skin::buttonPressed;
        edge = skin::buttonHoverBorder;
    } else if (hover) {
        face = skin::buttonHover;
        edge = skin::buttonHoverBorder;
    }
    fillRect(dc, r, face);
    frameRect(dc, r, edge, scaleThickness(1, dpi));

    HFONT old = SelectFont(dc, font);
    SIZE text{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    const int iconSize = icon ? icon->width : 0;
    const int gap = icon ? scale(4, dpi) : 0;
    // Icon, gap and caption are centred as one group. For example, a 100-wide button with a 16
    // icon, a 4 gap and 40 of text gives width 60: the icon starts at left + 20 and the text at
    // left + 40.
    const int width = iconSize + gap + text.cx;
    // A pressed button moves its content right and down by one line thickness.
    const int shift = pressed ? scaleThickness(1, dpi) : 0;
    int x = r.left + ((r.right - r.left) - width) / 2 + shift;
    const int y = shift;
    if (icon) {
        drawBitmap(dc, icon, RECT{x, r.top + y, x + iconSize, r.bottom + y});
        x += iconSize + gap;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? skin::disabledText : RGB(0, 0, 0));
    RECT textRect{x, r.top + y, r.right, r.bottom + y};
    DrawTextW(dc, caption.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SelectFont(dc, old);
    if (focus) {
        RECT f = r;
        // The focus rectangle sits 3 pixels at 96 DPI inside the button's edge.
        InflateRect(&f, -scale(3, dpi), -scale(3, dpi));
        DrawFocusRect(dc, &f);
    }
}

}  // namespace

void SkinWindow::onDrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focus = (item.itemState & ODS_FOCUS) != 0 && !(item.itemState & ODS_NOFOCUSRECT);
    const bool hover = hovered(item.hwndItem);

    // System buttons take their look from the art's bitmaps on the title strip colour, with
    // pressed before hover.
    if (item.hwndItem == close_ || item.hwndItem == minimize_) {
        fillRect(dc, r, skin::titleStrip);
        const ButtonLook look = pressed ? ButtonLook::Pressed : hover ? ButtonLook::Hover : ButtonLook::Normal;
        drawBitmap(dc, art_.sysButton(item.hwndItem == close_ ? SysButton::Close : SysButton::Minimize, look, dpi_),
                   r);
        return;
    }
    // Tab headers are found by HWND among headers_; the page index gives the selected state.
    for (size_t page = 0; page < headers_.size(); ++page) {
        if (headers_[page] != item.hwndItem) continue;
        const bool selected = static_cast<int>(page) == selectedPage_;
        RECT cell = r;
        fillRect(dc, cell, skin::ground);
        // The cell is first filled with ground, so an unselected header shows 2 pixels of ground
        // above it and sits lower than the selected one.
        if (!selected) cell.top += px(2);
        fillRect(dc, cell, selected ? skin::page : hover ? skin::headerHover : skin::headerIdle);
        const int t = thickness();
        frameRect(dc, cell, skin::border, t);
        if (selected) {  // merge with the page area below
            // Wiping the selected header's bottom border opens it into the page area, whose top
            // edge lies on that same line.
            RECT join{cell.left + t, cell.bottom - t, cell.right - t, cell.bottom};
            fillRect(dc, join, skin::page);
        }
        HFONT old = SelectFont(dc, art_.defaultFont(dpi_));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::wstring title = windowText(item.hwndItem);
        RECT text = cell;
        DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectFont(dc, old);
        if (focus) {
            InflateRect(&text, -px(2), -px(2));
            DrawFocusRect(dc, &text);
        }
        return;
    }
    // Any other owner-drawn window not among the elements draws nothing.
    Element* e = byHwnd(item.hwndItem);
    if (!e) return;
    const std::wstring caption = windowText(item.hwndItem);
    HFONT font = art_.font(e->def->font, dpi_);
    switch (e->def->kind) {
    case Kind::Button:
    case Kind::IconButton:
        drawSkinButton(dc, r, caption, font, art_.icon(e->def->icon, dpi_), hover, pressed,
                       (item.itemState & ODS_DISABLED) != 0, focus, dpi_);
        break;
    case Kind::Link:
        drawLink(dc, r, caption, font, pressed ? skin::linkPressed : hover ? skin::linkHover : rgbOf(e->shown.colour));
        if (focus) DrawFocusRect(dc, &r);
        break;
    case Kind::Picture:
        // The picture is asked for at the control's own size, then centred by drawBitmap.
        drawBitmap(dc, art_.picture(e->def->picture, r.right - r.left, r.bottom - r.top), r);
        break;
    default:
        break;
    }
}

void SkinWindow::paintRoot(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    fillRect(dc, client, skin::ground);
    RECT strip{0, 0, client.right, px(skin::titleHeight)};
    fillRect(dc, strip, skin::titleStrip);
    const Place icon = scalePlace(Place{7, 7, 16, 16}, dpi_);
    drawBitmap(dc, art_.titleIcon(dpi_), RECT{icon.left, icon.top, icon.left + icon.width, icon.top + icon.height});
    HFONT old = SelectFont(dc, art_.defaultFont(dpi_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rgbOf(kBlack));
    // The title runs from just right of the 16-pixel icon to 64 pixels short of the right edge,
    // leaving room for the two 30-pixel system-button cells. Overlong titles end in an ellipsis.
    RECT title{px(29), 0, client.right - px(64), px(skin::titleHeight)};
    const std::wstring text = windowText(hwnd_);
    DrawTextW(dc, text.c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectFont(dc, old);
    // The frame is drawn after the title strip, so it also runs along the strip's edges.
    frameRect(dc, client, RGB(96, 140, 176), thickness());
    // The children cover the frame where they lie on it.
    if (drawnByRoot_) paintFirstFrameLook(dc);
}

// The looks of the windows that follow the first frame, each as its window
// will draw it: panels first, then what lies on them.
void SkinWindow::paintFirstFrameLook(HDC dc) {
    // The close cell is always drawn, and the minimize cell only when the definition has one. Both
    // use the same cells the real buttons will get, in the normal look since there is no hover
    // yet.
    for (bool close : {true, false}) {
        if (!close && !ui_.def().minimizeButton) continue;
        const RECT cell = systemButtonCell(close);
        fillRect(dc, cell, skin::titleStrip);
        drawBitmap(dc, art_.sysButton(close ? SysButton::Close : SysButton::Minimize, ButtonLook::Normal, dpi_), cell);
    }
    // Covers go in the first pass and labels and links in the second, so text lands above the
    // covers as their windows will lie.
    for (bool panels : {true, false}) {
        for (const Element& e : elements_) {
            const Kind k = e.def->kind;
            // These are the same skips that keep an element without a window or hidden from view.
            if ((k == Kind::Cover) != panels || !shouldShow(e) || liesOnTabControl(*e.def) || outsideParent(*e.def))
                continue;
            // Window coordinates are used because the root paints everything in its own client
            // area.
            const Place p = windowPlaceOf(*e.def);
            const RECT r{p.left, p.top, p.left + p.width, p.top + p.height};
            const std::wstring text = widen(e.shown.text);
            HFONT font = art_.font(e.def->font, dpi_);
            if (k == Kind::Cover) fillRect(dc, r, skin::page);
            if (k == Kind::Label || k == Kind::SkinLabel)
                drawAsStatic(dc, r, text, font, rgbOf(e.shown.colour), e.def->parent ? skin::page : skin::ground);
            if (k == Kind::Link) drawLink(dc, r, text, font, rgbOf(e.shown.colour));
        }
    }
}

void SkinWindow::paintPanel(HWND panel, HDC dc) {
    RECT r;
    GetClientRect(panel, &r);
    Element* e = byHwnd(panel);
    // A panel with no element is painted as a cover.
    const Kind kind = e ? e->def->kind : Kind::Cover;
    if (kind == Kind::TabControl) {
        RECT headerStrip{0, 0, r.right, px(skin::headerHeight)};
        fillRect(dc, headerStrip, skin::ground);
        // The page area starts one line above the header strip's bottom, so its top border shares
        // the line the headers' bottom borders lie on.
        RECT pageArea{0, px(skin::headerHeight) - thickness(), r.right, r.bottom};
        fillRect(dc, pageArea, skin::page);
        frameRect(dc, pageArea, skin::border, thickness());
        return;
    }
    fillRect(dc, r, skin::page);
    if (kind == Kind::Cover) return;
    // A group box: a frame whose top edge runs through the caption.
    HFONT old = SelectFont(dc, art_.font(e->def->font, dpi_));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The frame's top edge runs through the middle of the caption's line.
    RECT frame{0, tm.tmHeight / 2, r.right, r.bottom};
    frameRect(dc, frame, skin::border, thickness());
    const std::wstring caption = windowText(panel);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    // The gap reaches 4 pixels either side of the caption drawn at 12. For example, a 50-wide
    // caption clears 8 to 66 at 96 DPI.
    RECT gap{px(8), 0, px(8) + size.cx + px(8), tm.tmHeight};
    fillRect(dc, gap, skin::page);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, rgbOf(e->shown.colour));
    RECT text{px(12), 0, r.right, tm.tmHeight};
    DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    SelectFont(dc, old);
}

}  // namespace halvorn::win32
