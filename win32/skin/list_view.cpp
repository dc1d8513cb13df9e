// The skin window's list view: a real report-view SysListView32 with a
// check box on each row, so screen readers read it as what it is. Its rows
// follow the state; what the user ticks goes back into the state.
#include "win32/skin/skin_window.h"

#include <commctrl.h>

#include "model/scale.h"
#include "win32/system/text.h"

namespace halvorn::win32 {
namespace {

// State image indexes of the LVS_EX_CHECKBOXES image list: 1 draws an empty box, 2 a ticked one, 0
// no box.
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr UINT kNoCheckBox = INDEXTOSTATEIMAGEMASK(0);

UINT checkStateOf(const ListRow& row) {
    if (!row.checkable) return kNoCheckBox;
    return row.checked ? kChecked : kUnchecked;
}

// LVM_SETITEMSTATE changes only the bits named in mask, so a state-image mask leaves selection and
// focus alone.
void setState(HWND list, int index, UINT state, UINT mask) {
    LVITEMW item{};
    item.stateMask = mask;
    item.state = state;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// Turns on the check boxes, then adds the definition's columns in order, each position doubling as
// the subitem index.
void SkinWindow::createListColumns(HWND list) {
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_INFOTIP);
    int index = 0;
    for (const ListColumn& c : ui_.def().listColumns) {
        std::wstring title = widen(c.title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = &title[0];
        column.cx = px(c.width);
        column.iSubItem = index;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        ++index;
    }
}

// Re-applies the definition widths through px, in the column order createListColumns used.
void SkinWindow::layoutListColumns(HWND list) {
    int index = 0;
    for (const ListColumn& c : ui_.def().listColumns)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index++), MAKELPARAM(px(c.width), 0));
}

void SkinWindow::fillList(Element& e, const std::vector<ListRow>& rows) {
    // While set, onNotify ignores the notifications these inserts and state changes raise, so its
    // veto on non-checkable rows cannot block kNoCheckBox and nothing is written back to the state
    // mid-fill.
    fillingList_ = true;
    SendMessageW(e.hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(e.hwnd, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int index = static_cast<int>(i);
        // Cell 0 creates the row; later cells only set subitem text on it.
        for (size_t cell = 0; cell < rows[i].cells.size(); ++cell) {
            std::wstring textOf = widen(rows[i].cells[cell]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = index;
            item.iSubItem = static_cast<int>(cell);
            item.pszText = &textOf[0];
            SendMessageW(e.hwnd, cell == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&item));
        }
        setState(e.hwnd, index, checkStateOf(rows[i]), LVIS_STATEIMAGEMASK);
    }
    // Keyboard users land on the first row rather than on nothing.
    if (!rows.empty()) setState(e.hwnd, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    // Turning redraw back on does not repaint by itself, hence the invalidation.
    SendMessageW(e.hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(e.hwnd, nullptr, TRUE);
    fillingList_ = false;
}

LRESULT SkinWindow::onNotify(const NMHDR& header) {
    Element* e = byHwnd(header.hwndFrom);
    if (!e || e->def->kind != Kind::ListView || fillingList_) return 0;
    if (header.code != LVN_ITEMCHANGING && header.code != LVN_ITEMCHANGED) return 0;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if (!(change.uChanged & LVIF_STATE) || change.iItem < 0) return 0;
    // Selection and focus changes are ignored; only a change of the check box image counts.
    if (((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) == 0) return 0;
    std::vector<ListRow>& rows = ui_.at(e->def->name).rows;
    const auto index = static_cast<size_t>(change.iItem);
    if (index >= rows.size()) return 0;
    if (header.code == LVN_ITEMCHANGING)  // a row without a check box cannot be ticked
        return rows[index].checkable ? FALSE : TRUE;
    // Clicking row 3's empty box makes uNewState's image 2, so rows[3].checked becomes true,
    // mirrored into shown.rows when it has that row.
    const bool checked = (change.uNewState & LVIS_STATEIMAGEMASK) == kChecked;
    rows[index].checked = checked;
    if (index < e->shown.rows.size()) e->shown.rows[index].checked = checked;
    return 0;
}

}  // namespace halvorn::win32
