// The skin window's side of the conversation with the system: the window
// procedures of the top-level window and its panels, and what a click, a
// colour request or a timer tick turns into.
#include "win32/skin/skin_window.h"

#include <windowsx.h>

#include "win32/skin/skin_ids.h"
#include "win32/skin/skin_paint.h"
#include "win32/system/text.h"

namespace halvorn::win32 {

void SkinWindow::onCommand(int id, int code, HWND control) {
    if (id == kCloseId) {
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return;
    }
    if (id == kMinimizeId) {
        ShowWindow(hwnd_, SW_MINIMIZE);
        return;
    }
    if (id == IDCANCEL && !control) {  // Escape
        if (GetWindow(hwnd_, GW_OWNER)) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return;
    }
    if (id >= kHeaderId && id < kHeaderId + static_cast<int>(headers_.size()) && code == BN_CLICKED) {
        selectPage(id - kHeaderId);
        return;
    }
    Element* e = byId(id);
    if (!e || !control || (code != BN_CLICKED && code != STN_CLICKED)) return;
    if (events_.clicked) events_.clicked(e->def->name);
    apply();
}

LRESULT SkinWindow::onColorStatic(HDC dc, HWND control) {
    const COLORREF ground = groundOf(control);
    Element* e = byHwnd(control);
    SetTextColor(dc, e ? rgbOf(e->shown.colour) : RGB(0, 0, 0));
    SetBkColor(dc, ground);
    return reinterpret_cast<LRESULT>(art_.brush(ground));
}

LRESULT CALLBACK SkinWindow::panelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<SkinWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            self->paintPanel(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETTEXT: {  // the caption is painted, so repaint it
            LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        // Children report to the window that owns the logic.
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return SendMessageW(self->hwnd_, msg, wp, lp);
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK SkinWindow::rootProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* self = static_cast<SkinWindow*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<SkinWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    return self->handleRoot(msg, wp, lp);
}

LRESULT SkinWindow::handleRoot(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        paintRoot(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(hwnd_, msg, wp, lp);
        RECT strip;
        GetClientRect(hwnd_, &strip);
        strip.bottom = px(skin::titleHeight);
        InvalidateRect(hwnd_, &strip, FALSE);
        return r;
    }
    case WM_NCHITTEST: {
        // The title strip drags the window, as a title bar would.
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(hwnd_, &p);
        return p.y < px(skin::titleHeight) ? HTCAPTION : HTCLIENT;
    }
    case WM_DPICHANGED:
        // Moved to a monitor of another scale, or the scale changed: take
        // the size the system proposes and lay everything out anew.
        changeDpi(LOWORD(wp), reinterpret_cast<const RECT*>(lp));
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
    case WM_NOTIFY:
        return onNotify(*reinterpret_cast<const NMHDR*>(lp));
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wp));
        return 0;
    case WM_DRAWITEM:
        onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return onColorStatic(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_TIMER: {
        if (wp == kFinishCreatingTimer) {
            KillTimer(hwnd_, kFinishCreatingTimer);
            finishCreating();
            return 0;
        }
        Element* e = byId(static_cast<int>(wp));
        if (e && e->def->kind == Kind::Timer && events_.ticked) {
            events_.ticked(e->def->name);
            apply();
        }
        return 0;
    }
    case WM_QUERYENDSESSION:
        // Never in the way of a logoff or shutdown: every file is replaced
        // whole, and the ending waits a moment for the one being written.
        return TRUE;
    case WM_ENDSESSION:
        if (wp && events_.sessionEnds) events_.sessionEnds();
        return 0;
    case WM_CLOSE:
        // A modal window hands the input back before it goes, so the owner
        // is active again rather than some other program.
        if (HWND owner = GetWindow(hwnd_, GW_OWNER)) EnableWindow(owner, TRUE);
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        if (!GetWindow(hwnd_, GW_OWNER)) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace halvorn::win32
