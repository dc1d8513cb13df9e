// Window definitions as data: one row an element, the way the layout tables
// give them. The system layer turns these rows into real windows; the logic
// addresses elements by name only.
#pragma once

#include <cstdint>
#include <vector>

namespace halvorn {

enum class Kind {
    Frame,        // skinned frame: the painted title strip and its buttons
    TabControl,   // skinned tab control: header strip plus page area
    Cover,        // plain group box used as a white cover
    Label,        // plain label
    SkinLabel,    // skinned label
    Edit,         // plain edit box
    SkinEdit,     // skinned edit box (read-only: only a browse sets it)
    Button,       // skinned push button
    IconButton,   // skinned button with an icon and a caption
    GroupBox,     // skinned group box with a coloured caption
    Link,         // plain hyperlink
    Picture,      // plain picture box
    ListView,     // report list with a check box on each row
    Timer,
};

enum class Icon { None, Leaves, Tick, Peach };
enum class Picture { None, Donation };

struct Place {
    int left = 0, top = 0, width = 0, height = 0;
};

// Font of an element. A null face means the default UI font; a zero height
// means the default UI size.
struct Font {
    const char* face = nullptr;
    int height = 0;
    int weight = 400;
    bool italic = false;
};

constexpr std::uint32_t kBlack = 0xFE000000u;      // text of skinned elements
constexpr std::uint32_t kOkGreen = 0xFF28AE79u;
constexpr std::uint32_t kErrorRed = 0xFFDD1307u;
constexpr std::uint32_t kPurple = 0xF2C11FD0u;     // agreement panel caption
constexpr std::uint32_t kLinkBlue = 0xFF0000FFu;

// Page of the tab control an element belongs to.
enum class Page { None = -1, First = 0, Second = 1 };

struct ElementDef {
    const char* name;      // the element's name in the definitions
    Kind kind;
    const char* parent;    // null: the window itself
    Page page;
    Place place;           // relative to the parent
    bool visible;
    const char* text;      // caption or content
    std::uint32_t colour;
    Font font;
    int period;            // timers only: 0 stops, anything else runs
    Icon icon = Icon::None;
    Picture picture = Picture::None;
    // A label that shows a path: one line, what does not fit left out in
    // the middle, so that the drive and the last folder both show.
    bool elidesPath = false;
};

// A column of a window's list view: its heading and width at 96 DPI.
struct ListColumn {
    const char* title;
    int width;
};

// One stop of the keyboard's walk with Tab: an element, or the header of a
// page of the tab control.
struct FocusStop {
    const char* element;   // null for a page header
    int pageHeader;        // the page whose header it is; -1 for an element
};

struct WindowDef {
    const char* title;
    int width, height;
    bool minimizeButton;
    std::vector<ElementDef> elements;
    std::vector<const char*> pageTitles;   // empty: no tab control
    // Tab walks these in this order, passing over what is hidden or
    // disabled; Shift+Tab walks back. Stacking is the elements' order
    // above, and has nothing to do with it.
    std::vector<FocusStop> focusOrder;
    // Labels whose every change of caption is read out by screen readers
    // without taking the focus.
    std::vector<const char*> liveLabels;
    // The columns of the window's list view, if it has one.
    std::vector<ListColumn> listColumns;
};

// Whether an element of this kind takes the keyboard focus.
constexpr bool takesFocus(Kind kind) {
    return kind == Kind::SkinEdit || kind == Kind::Button || kind == Kind::IconButton || kind == Kind::Link ||
           kind == Kind::ListView;
}

}  // namespace halvorn
