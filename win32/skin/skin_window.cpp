#include "win32/skin/skin_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "model/scale.h"
#include "win32/skin/dpi.h"
#include "win32/skin/skin_ids.h"
#include "win32/skin/skin_paint.h"
#include "win32/skin/accessibility.h"
#include "win32/skin/path_box.h"
#include "win32/skin/subclass.h"
#include "win32/system/text.h"

namespace halvorn::win32 {
namespace {

constexpr wchar_t kRootClass[] = L"HalvornWindow";
constexpr wchar_t kPanelClass[] = L"HalvornPanel";


bool isTextual(Kind k) { return k != Kind::Timer && k != Kind::Frame && k != Kind::Picture && k != Kind::ListView; }

// The work area of the monitor the window opens on: its owner's, or the
// primary one.
RECT workAreaFor(HWND owner) {
    HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                             : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// A window larger than the work area keeps its top-left corner, and with
// it the title strip that drags it, on the work area.
POINT keptOnArea(int x, int y, int width, int height, const RECT& area) {
    x = std::max<int>(area.left, std::min<int>(x, area.right - width));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    return POINT{x, y};
}

// Buttons track the pointer themselves so their hover look follows it.
LRESULT hoverProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR link) {
    switch (msg) {
    case WM_MOUSEMOVE:
        if (!GetPropW(hwnd, kHoverProp)) {
            SetPropW(hwnd, kHoverProp, reinterpret_cast<HANDLE>(1));
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&tme);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        RemovePropW(hwnd, kHoverProp);
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_SETCURSOR:
        if (link) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        RemovePropW(hwnd, kHoverProp);
        break;
    }
    return callNextProcedure(hwnd, msg, wp, lp);
}

}  // namespace

void SkinWindow::registerClasses() {
    WNDCLASSEXW root{};
    root.cbSize = sizeof(root);
    root.style = CS_DBLCLKS;
    root.lpfnWndProc = rootProc;
    root.hInstance = GetModuleHandleW(nullptr);
    root.hCursor = LoadCursor(nullptr, IDC_ARROW);
    root.lpszClassName = kRootClass;
    RegisterClassExW(&root);

    WNDCLASSEXW panel{};
    panel.cbSize = sizeof(panel);
    panel.lpfnWndProc = panelProc;
    panel.hInstance = GetModuleHandleW(nullptr);
    panel.hCursor = LoadCursor(nullptr, IDC_ARROW);
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

SkinWindow::SkinWindow(Ui& ui, Art& art, WindowEvents events, HWND owner)
    : ui_(ui), art_(art), events_(std::move(events)), dpi_(dpiOf(owner)) {
    art_.retainDpi(dpi_);
    const WindowDef& def = ui_.def();
    const int width = px(def.width), height = px(def.height);
    const RECT area = workAreaFor(owner);
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    if (owner) {  // centred over the window that opened it
        RECT o;
        GetWindowRect(owner, &o);
        x = (o.left + o.right - width) / 2;
        y = (o.top + o.bottom - height) / 2;
    }
    const POINT at = keptOnArea(x, y, width, height, area);
    DWORD style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN;
    if (def.minimizeButton) style |= WS_MINIMIZEBOX;
    DWORD exStyle = owner ? 0 : WS_EX_APPWINDOW;
    // What DragAcceptFiles would set, without loading the shell for it.
    if (events_.dropped) exStyle |= WS_EX_ACCEPTFILES;
    hwnd_ = CreateWindowExW(exStyle, kRootClass,
                            widen(def.title).c_str(), style, at.x, at.y, width, height, owner, nullptr,
                            GetModuleHandleW(nullptr), this);
    createChildren();
    SetTimer(hwnd_, kFinishCreatingTimer, USER_TIMER_MINIMUM, nullptr);
    // The scale asked for beforehand was the desktop's or the owner's; the
    // monitor the window landed on may have its own.
    if (hwnd_ && dpiOf(hwnd_) != dpi_) changeDpi(dpiOf(hwnd_), nullptr);
    apply();
}

SkinWindow::~SkinWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    art_.releaseDpi(dpi_);
}

int SkinWindow::px(int length96) const { return scale(length96, dpi_); }

int SkinWindow::thickness() const { return scaleThickness(1, dpi_); }

// Places are scaled by their edges in window coordinates, so that what
// touches at 100 % touches at every scale, across parents too.
POINT SkinWindow::originOf(const ElementDef& e) const {
    POINT origin{0, 0};
    for (const char* parent = e.parent; parent;) {
        const ElementDef* found = nullptr;
        for (const Element& p : elements_)
            if (std::string(p.def->name) == parent) found = p.def;
        if (!found) break;
        origin.x += found->place.left;
        origin.y += found->place.top;
        parent = found->parent;
    }
    return origin;
}

Place SkinWindow::placeOf(const ElementDef& e) const {
    const POINT origin = originOf(e);
    return scalePlace(e.place, dpi_, origin.x, origin.y);
}

Place SkinWindow::windowPlaceOf(const ElementDef& e) const {
    const POINT origin = originOf(e);
    return scalePlace(Place{origin.x + e.place.left, origin.y + e.place.top, e.place.width, e.place.height}, dpi_);
}

void SkinWindow::changeDpi(int dpi, const RECT* suggested) {
    const int old = dpi_;
    dpi_ = dpi;
    art_.retainDpi(dpi_);
    if (suggested) {
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {  // grown or shrunk about its centre
        RECT r;
        GetWindowRect(hwnd_, &r);
        const int width = px(ui_.def().width), height = px(ui_.def().height);
        SetWindowPos(hwnd_, nullptr, (r.left + r.right - width) / 2, (r.top + r.bottom - height) / 2, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    layout();
    art_.releaseDpi(old);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void SkinWindow::layout() {
    for (Element& e : elements_) {
        if (!e.hwnd) continue;
        const Place p = placeOf(*e.def);
        HFONT font = art_.font(e.def->font, dpi_);
        SendMessageW(e.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (e.def->kind == Kind::SkinEdit) setWholeTextTipFont(e.hwnd, font);
        // The edit box works out its inner padding from its font anew.
        const UINT frame = e.def->kind == Kind::SkinEdit ? SWP_FRAMECHANGED : 0;
        SetWindowPos(e.hwnd, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE | frame);
        if (e.def->kind == Kind::ListView) layoutListColumns(e.hwnd);
    }
    layoutTabHeaders();
    layoutSystemButtons();
}

void SkinWindow::createSystemButtons() {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_OWNERDRAW;
    close_ = CreateWindowExW(0, L"BUTTON", L"关闭", style, 0, 0, 0, 0, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCloseId)), nullptr, nullptr);
    addSubclass(close_, hoverProc, 0);
    if (ui_.def().minimizeButton) {
        minimize_ = CreateWindowExW(0, L"BUTTON", L"最小化", style, 0, 0, 0, 0, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMinimizeId)), nullptr, nullptr);
        addSubclass(minimize_, hoverProc, 0);
    }
    layoutSystemButtons();
}

// 30-pixel cells at the right end of the title strip, flush with the
// window's right edge whatever size the system gave the window.
RECT SkinWindow::systemButtonCell(bool close) const {
    RECT client;
    GetClientRect(hwnd_, &client);
    const int w = ui_.def().width;
    const int closeWidth = px(w) - px(w - 30);
    const int minimizeWidth = px(w - 30) - px(w - 60);
    const int right = close ? client.right : client.right - closeWidth;
    return RECT{right - (close ? closeWidth : minimizeWidth), 0, right, px(skin::titleHeight)};
}

void SkinWindow::layoutSystemButtons() {
    for (HWND button : {close_, minimize_}) {
        if (!button) continue;
        const RECT cell = systemButtonCell(button == close_);
        SetWindowPos(button, nullptr, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

HWND SkinWindow::parentHwnd(const ElementDef& e) const {
    if (!e.parent) return hwnd_;
    for (const Element& p : elements_)
        if (std::string(p.def->name) == e.parent && p.hwnd) return p.hwnd;
    return hwnd_;
}

void SkinWindow::createChildren() {
    const auto& defs = ui_.def().elements;
    elements_.reserve(defs.size());
    for (const ElementDef& def : defs) {
        Element e;
        e.def = &def;
        e.shown = ui_.at(def.name);
        elements_.push_back(e);
    }
    // A shown loading cover hides the tab control and all on it: those
    // windows are made after the first paint, which then waits for
    // nothing it does not show.
    tabControlLater_ = coverShown();
    // The windows of the main window's first frame cost far more to make
    // and show than their pixels cost to draw; the frame is drawn without
    // them and they follow at once.
    drawnByRoot_ = !GetWindow(hwnd_, GW_OWNER) && tabControlLater_ && rootCanDrawFirstFrame();
    if (drawnByRoot_) return;
    createSystemButtons();
    createElements(false);
    if (!tabControlLater_) createElements(true);
    raiseCover();
}

void SkinWindow::raiseCover() {
    // The cover lies above the tab control whatever the order did.
    for (Element& e : elements_)
        if (e.def->kind == Kind::Cover && e.hwnd)
            SetWindowPos(e.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SkinWindow::finishCreating() {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(art_.appIcon(32)));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(art_.appIcon(16)));
    if (drawnByRoot_) {
        drawnByRoot_ = false;
        createSystemButtons();
        createElements(false);
        raiseCover();
    }
    if (tabControlLater_) {
        tabControlLater_ = false;
        createElements(true);
    }
    apply();
}

// Only the kinds whose look the root can draw as their windows will may
// wait; anything else shown in the first frame gets its window at once.
bool SkinWindow::rootCanDrawFirstFrame() const {
    for (const Element& e : elements_) {
        const Kind k = e.def->kind;
        if (k == Kind::Timer || k == Kind::Frame || liesOnTabControl(*e.def) || outsideParent(*e.def)) continue;
        if (k == Kind::TabControl) continue;  // under the cover
        if (k != Kind::Cover && k != Kind::Label && k != Kind::SkinLabel && k != Kind::Link) return false;
    }
    return true;
}

bool SkinWindow::liesOnTabControl(const ElementDef& e) const {
    if (e.kind == Kind::TabControl) return false;
    for (const char* parent = e.parent; parent;) {
        const ElementDef* found = nullptr;
        for (const Element& p : elements_)
            if (std::string(p.def->name) == parent) found = p.def;
        if (!found) return false;
        if (found->kind == Kind::TabControl) return true;
        parent = found->parent;
    }
    return false;
}

// The windows of the elements on the tab control, with its page headers,
// or those of all the others.
void SkinWindow::createElements(bool onTabControl) {
    const auto& defs = ui_.def().elements;
    // Opaque label boxes must not cover a picture or the text of a label
    // whose box they overlap: pictures go on top, then labels whose box
    // starts lower. Where nothing overlaps, the order changes nothing.
    std::vector<size_t> order(defs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        auto rank = [&](size_t i) { return defs[i].kind == Kind::Picture ? 1 : 0; };
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (defs[a].parent == nullptr && defs[b].parent == nullptr && defs[a].kind == Kind::Label &&
            defs[b].kind == Kind::Label)
            return defs[a].place.top < defs[b].place.top;
        return a < b;
    });
    if (onTabControl)
        for (const Element& e : elements_)
            if (e.def->kind == Kind::TabControl && e.hwnd) createTabHeaders(e.hwnd);
    std::vector<HWND> made;
    for (size_t i : order) {
        Element& e = elements_[i];
        if (e.def->kind == Kind::Timer || e.def->kind == Kind::Frame) continue;
        if (liesOnTabControl(*e.def) != onTabControl || outsideParent(*e.def)) continue;
        e.hwnd = createChild(*e.def, kElementId + static_cast<int>(i));
        // What the new window shows; apply() brings it to the state.
        e.shown.text = e.def->text ? e.def->text : "";
        e.shown.rows.clear();
        e.shown.disabled = false;
        made.push_back(e.hwnd);
    }
    // Windows puts a new child beneath its older siblings; raising each in
    // turn makes the later ones lie above, as in the definitions.
    for (HWND h : made) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND SkinWindow::createChild(const ElementDef& e, int id) {
    const std::wstring text = widen(e.text ? e.text : "");
    const wchar_t* cls = L"STATIC";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    switch (e.kind) {
    case Kind::TabControl:
    case Kind::GroupBox:
    case Kind::Cover:
        cls = kPanelClass;
        style |= WS_CLIPCHILDREN;
        exStyle = WS_EX_CONTROLPARENT;
        break;
    case Kind::Label:
        style |= SS_LEFT | SS_NOPREFIX;
        break;
    case Kind::SkinLabel:
        style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
        if (e.elidesPath) style |= SS_PATHELLIPSIS;
        break;
    case Kind::Edit:
        cls = L"EDIT";
        style |= ES_AUTOHSCROLL;
        break;
    case Kind::SkinEdit:
        cls = L"EDIT";
        style |= ES_AUTOHSCROLL | ES_READONLY;
        break;
    case Kind::Button:
    case Kind::IconButton:
    case Kind::Link:
        cls = L"BUTTON";
        style |= BS_OWNERDRAW;
        break;
    case Kind::Picture:
        style |= SS_OWNERDRAW;
        break;
    case Kind::ListView:
        cls = WC_LISTVIEWW;
        style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case Kind::Frame:
    case Kind::Timer:
        return nullptr;
    }
    if (takesFocus(e.kind)) style |= WS_TABSTOP;
    const Place place = placeOf(e);
    HWND hwnd = CreateWindowExW(exStyle, cls, text.c_str(), style, place.left, place.top, place.width, place.height,
                                parentHwnd(e), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), this);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(art_.font(e.font, dpi_)), FALSE);
    if (e.kind == Kind::Button || e.kind == Kind::IconButton || e.kind == Kind::Link)
        addSubclass(hwnd, hoverProc, e.kind == Kind::Link ? 1 : 0);
    if (e.kind == Kind::SkinEdit) {
        SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
        addSubclass(hwnd, centredEditProc, reinterpret_cast<UINT_PTR>(this));
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    if (e.kind == Kind::Edit) SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
    if (e.kind == Kind::ListView) createListColumns(hwnd);
    if (e.kind == Kind::SkinEdit) attachWholeTextTip(hwnd);
    for (const char* live : ui_.def().liveLabels)
        if (live == std::string(e.name)) markLiveRegion(hwnd);
    return hwnd;
}

void SkinWindow::createTabHeaders(HWND tab) {
    for (size_t page = 0; page < ui_.def().pageTitles.size(); ++page) {
        const std::wstring title = widen(ui_.def().pageTitles[page]);
        HWND header = CreateWindowExW(0, L"BUTTON", title.c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0,
                                      0, tab, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHeaderId + page)),
                                      GetModuleHandleW(nullptr), nullptr);
        addSubclass(header, hoverProc, 0);
        headers_.push_back(header);
        announceAsPageTab(header);
        setPageTabSelected(header, static_cast<int>(page) == selectedPage_);
    }
    layoutTabHeaders();
}

// Each header is as wide as its title plus a margin; neighbours share
// their border line.
void SkinWindow::layoutTabHeaders() {
    if (headers_.empty()) return;
    HWND tab = GetParent(headers_.front());
    HFONT font = art_.defaultFont(dpi_);
    HDC dc = GetDC(tab);
    HFONT old = SelectFont(dc, font);
    int x = px(2);
    for (HWND header : headers_) {
        const std::wstring title = windowText(header);
        SIZE size{};
        GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
        const int width = size.cx + px(18);
        SendMessageW(header, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowPos(header, nullptr, x, 0, width, px(skin::headerHeight), SWP_NOZORDER | SWP_NOACTIVATE);
        x += width - thickness();
    }
    SelectFont(dc, old);
    ReleaseDC(tab, dc);
}

// The definitions keep elements that lie wholly beyond their parent's
// edge: the path holder below the window, the force repair button right of
// the tab control. Nobody can see or reach them, so they get no window, and
// the keyboard cannot wander onto them.
bool SkinWindow::outsideParent(const ElementDef& e) const {
    int width = ui_.def().width, height = ui_.def().height;
    if (e.parent) {
        for (const Element& p : elements_)
            if (std::string(p.def->name) == e.parent) {
                width = p.def->place.width;
                height = p.def->place.height;
            }
    }
    return e.place.left >= width || e.place.top >= height;
}

bool SkinWindow::coverShown() const {
    for (const Element& e : elements_)
        if (e.def->kind == Kind::Cover && e.shown.visible) return true;
    return false;
}

bool SkinWindow::shouldShow(const Element& e) const {
    if (!e.shown.visible) return false;
    // Whatever a visible cover lies over is out of sight and out of reach.
    if (e.def->kind == Kind::TabControl) return !coverShown();
    if (e.def->page != Page::None) return static_cast<int>(e.def->page) == selectedPage_;
    return true;
}

void SkinWindow::apply() {
    if (!hwnd_ || applying_) return;
    applying_ = true;
    for (Element& e : elements_) {
        const ControlState& now = ui_.at(e.def->name);
        if (e.def->kind == Kind::Timer) {
            if (now.period != e.timerPeriod) {
                const UINT_PTR id = kElementId + static_cast<UINT_PTR>(&e - elements_.data());
                KillTimer(hwnd_, id);
                if (now.period > 0) SetTimer(hwnd_, id, static_cast<UINT>(now.period), nullptr);
                e.timerPeriod = now.period;
            }
            continue;
        }
        if (e.def->kind == Kind::Frame) {
            if (now.text != e.shown.text) SetWindowTextW(hwnd_, widen(now.text).c_str());
            // A handler closes its window by hiding the frame.
            if (!now.visible && e.shown.visible) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            e.shown = now;
            continue;
        }
        if (!e.hwnd) {  // state without a window: nothing to show
            e.shown = now;
            continue;
        }
        if (isTextual(e.def->kind) && now.text != e.shown.text) {
            SetWindowTextW(e.hwnd, widen(now.text).c_str());
            textShown(e);
        }
        if (e.def->kind == Kind::ListView && now.rows != e.shown.rows) fillList(e, now.rows);
        if (now.colour != e.shown.colour) InvalidateRect(e.hwnd, nullptr, TRUE);
        if (now.disabled != e.shown.disabled) EnableWindow(e.hwnd, now.disabled ? FALSE : TRUE);
        e.shown = now;
    }
    HWND focus = GetFocus();
    for (Element& e : elements_) {
        if (!e.hwnd) continue;
        const bool show = shouldShow(e);
        if (show != e.effectiveVisible) {
            ShowWindow(e.hwnd, show ? SW_SHOWNA : SW_HIDE);
            e.effectiveVisible = show;
        }
    }
    // Focus on a control that just went out of sight would leave the
    // keyboard nowhere; the selected page's header takes it.
    if (focus && focus != hwnd_ && IsChild(hwnd_, focus) && !IsWindowVisible(focus)) {
        if (!headers_.empty() && IsWindowVisible(headers_[static_cast<size_t>(selectedPage_)]))
            SetFocus(headers_[static_cast<size_t>(selectedPage_)]);
        else
            SetFocus(hwnd_);
    }
    applying_ = false;
}

void SkinWindow::selectPage(int page) {
    if (page < 0 || page >= static_cast<int>(headers_.size()) || page == selectedPage_) return;
    selectedPage_ = page;
    for (size_t p = 0; p < headers_.size(); ++p) setPageTabSelected(headers_[p], static_cast<int>(p) == page);
    for (HWND h : headers_) InvalidateRect(h, nullptr, FALSE);
    apply();
}

void SkinWindow::textShown(const Element& e) {
    if (e.def->kind == Kind::SkinEdit) showTextEnd(e.hwnd);
    for (const char* live : ui_.def().liveLabels)
        if (live == std::string(e.def->name)) announceLiveChange(e.hwnd);
}

void SkinWindow::selectNextPage() {
    if (headers_.empty() || coverShown()) return;
    selectPage((selectedPage_ + 1) % static_cast<int>(headers_.size()));
    SetFocus(headers_[static_cast<size_t>(selectedPage_)]);
}

SkinWindow::Element* SkinWindow::byHwnd(HWND hwnd) {
    for (Element& e : elements_)
        if (e.hwnd == hwnd) return &e;
    return nullptr;
}

SkinWindow::Element* SkinWindow::byId(int id) {
    const int index = id - kElementId;
    if (index < 0 || index >= static_cast<int>(elements_.size())) return nullptr;
    return &elements_[static_cast<size_t>(index)];
}

COLORREF SkinWindow::groundOf(HWND child) {
    Element* e = byHwnd(child);
    if (e && e->def->kind == Kind::Link) return skin::page;
    if (e && (e->def->kind == Kind::SkinEdit || e->def->kind == Kind::Edit)) return skin::page;
    return GetParent(child) == hwnd_ ? skin::ground : skin::page;
}

}  // namespace halvorn::win32
