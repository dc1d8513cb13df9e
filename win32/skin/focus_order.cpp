// The keyboard's walk over a window's controls. It follows the window
// definition's focus order, not the stacking of the child windows: the
// stacking serves the painting of overlapping boxes, the walk serves a
// person reading the window top to bottom and left to right.
#include "win32/skin/skin_window.h"

#include <algorithm>

namespace halvorn::win32 {

HWND SkinWindow::stopWindow(const FocusStop& stop) const {
    if (!stop.element) {
        const auto page = static_cast<size_t>(stop.pageHeader);
        return page < headers_.size() ? headers_[page] : nullptr;
    }
    for (const Element& e : elements_)
        if (e.def->name == std::string(stop.element)) return e.hwnd;
    return nullptr;
}

std::vector<HWND> SkinWindow::reachableStops() const {
    std::vector<HWND> stops;
    for (const FocusStop& stop : ui_.def().focusOrder) {
        HWND h = stopWindow(stop);
        if (h && IsWindowVisible(h) && IsWindowEnabled(h)) stops.push_back(h);
    }
    return stops;
}

void SkinWindow::focusStop(HWND stop) {
    // From now on the keyboard is in use: show where the focus is.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(stop);
    // As dialogs do: an edit box reached by the keyboard has its text
    // selected, which also keeps its end in view.
    if (SendMessageW(stop, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(stop, EM_SETSEL, 0, -1);
}

void SkinWindow::moveFocus(bool backward) {
    const std::vector<HWND> stops = reachableStops();
    if (stops.empty()) return;
    HWND focus = GetFocus();
    const auto here = std::find_if(stops.begin(), stops.end(),
                                   [&](HWND s) { return s == focus || IsChild(s, focus); });
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t next;
    if (here == stops.end())
        next = backward ? count - 1 : 0;
    else
        next = ((here - stops.begin()) + (backward ? count - 1 : 1)) % count;
    focusStop(stops[static_cast<size_t>(next)]);
}

bool SkinWindow::moveFocusByArrow(UINT key) {
    HWND focus = GetFocus();
    if (!focus || !IsChild(hwnd_, focus)) return false;
    // An edit box moves its caret with the arrows.
    if (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
    const bool back = key == VK_LEFT || key == VK_UP;
    const auto header = std::find(headers_.begin(), headers_.end(), focus);
    if (header != headers_.end() && (key == VK_LEFT || key == VK_RIGHT)) {
        // As on any tab control, left and right go to the neighbouring page.
        const int count = static_cast<int>(headers_.size());
        const int page = (static_cast<int>(header - headers_.begin()) + (back ? count - 1 : 1)) % count;
        selectPage(page);
        focusStop(headers_[static_cast<size_t>(page)]);
        return true;
    }
    moveFocus(back);
    return true;
}

}  // namespace halvorn::win32
