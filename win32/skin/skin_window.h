// A borderless, skinned top-level window built from a window definition:
// every element becomes a real child window whose window text is its
// caption, and the window follows its state after every event.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "model/ui.h"
#include "win32/skin/art.h"

namespace halvorn::win32 {

struct WindowEvents {
    std::function<void(const std::string&)> clicked;  // buttons, labels, links
    std::function<void(const std::string&)> ticked;   // timers
    // A folder or file dropped from the shell; true when it was taken.
    std::function<bool(const std::string& path, bool isFolder)> dropped;
    // The session ends (logoff, shutdown): the process is ended soon after
    // this returns.
    std::function<void()> sessionEnds;
};

class SkinWindow {
public:
    SkinWindow(Ui& ui, Art& art, WindowEvents events, HWND owner);
    ~SkinWindow();
    SkinWindow(const SkinWindow&) = delete;
    SkinWindow& operator=(const SkinWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    bool closed() const { return hwnd_ == nullptr; }
    int dpi() const { return dpi_; }

    // Brings every child window and timer in line with the state.
    void apply();

    void selectPage(int page);
    void selectNextPage();

    // Tab and Shift+Tab: the next or previous shown and enabled stop of the
    // definition's focus order, round past the end.
    void moveFocus(bool backward);
    // An arrow key on a control that has no use for it; true when handled.
    bool moveFocusByArrow(UINT key);

    static void registerClasses();

private:
    struct Element {
        const ElementDef* def = nullptr;
        HWND hwnd = nullptr;
        ControlState shown;       // what the windows show now
        bool effectiveVisible = false;
        bool timerRunning = false;
        int timerPeriod = 0;
    };

    static LRESULT CALLBACK rootProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK panelProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT handleRoot(UINT msg, WPARAM wp, LPARAM lp);

    void createChildren();
    void createElements(bool onTabControl);
    void finishCreating();
    bool liesOnTabControl(const ElementDef& e) const;
    HWND createChild(const ElementDef& e, int id);
    void createTabHeaders(HWND tab);
    void createSystemButtons();
    void raiseCover();
    // Places, sizes and fonts of every child at the current DPI.
    void layout();
    void layoutTabHeaders();
    void layoutSystemButtons();
    RECT systemButtonCell(bool close) const;
    void changeDpi(int dpi, const RECT* suggested);
    POINT originOf(const ElementDef& e) const;  // its parents' offset, at 96 DPI
    Place placeOf(const ElementDef& e) const;
    Place windowPlaceOf(const ElementDef& e) const;
    bool rootCanDrawFirstFrame() const;
    void paintFirstFrameLook(HDC dc);
    int px(int length96) const;
    int thickness() const;
    bool shouldShow(const Element& e) const;
    bool outsideParent(const ElementDef& e) const;
    bool coverShown() const;
    Element* byHwnd(HWND hwnd);
    Element* byId(int id);
    HWND parentHwnd(const ElementDef& e) const;
    COLORREF groundOf(HWND child);
    void textShown(const Element& e);
    void onDropFiles(HDROP drop);

    HWND stopWindow(const FocusStop& stop) const;
    std::vector<HWND> reachableStops() const;
    void focusStop(HWND stop);

    void createListColumns(HWND list);
    void layoutListColumns(HWND list);
    void fillList(Element& e, const std::vector<ListRow>& rows);
    LRESULT onNotify(const NMHDR& header);

    void onCommand(int id, int code, HWND control);
    void onDrawItem(const DRAWITEMSTRUCT& item);
    LRESULT onColorStatic(HDC dc, HWND control);
    void paintRoot(HDC dc);
    void paintPanel(HWND panel, HDC dc);

    Ui& ui_;
    Art& art_;
    WindowEvents events_;
    HWND hwnd_ = nullptr;
    std::vector<Element> elements_;
    std::vector<HWND> headers_;
    HWND minimize_ = nullptr;
    HWND close_ = nullptr;
    int selectedPage_ = 0;
    bool applying_ = false;
    bool fillingList_ = false;  // the rows' changes are ours, not the user's
    bool tabControlLater_ = false;  // its windows come after the first paint
    // The main window's first frame is drawn by the root alone: the
    // windows of the caption buttons, the loading cover and the footer
    // come right after it, and draw the same pixels over it.
    bool drawnByRoot_ = false;
    int dpi_ = 96;
};

}  // namespace halvorn::win32
