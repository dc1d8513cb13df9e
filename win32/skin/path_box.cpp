#include "win32/skin/path_box.h"

#include <commctrl.h>

#include <string>

#include "win32/skin/subclass.h"
#include "win32/system/common_controls.h"

namespace halvorn::win32 {
namespace {

constexpr wchar_t kTipProp[] = L"HalvornWholeTextTip";

std::wstring textOf(HWND hwnd) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], static_cast<int>(text.size()))));
    return text;
}

TOOLINFOW toolFor(HWND box, const wchar_t* text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(box);
    tool.uId = reinterpret_cast<UINT_PTR>(box);
    tool.lpszText = const_cast<wchar_t*>(text);
    return tool;
}

HWND tipOf(HWND box) { return static_cast<HWND>(GetPropW(box, kTipProp)); }

HWND makeTip(HWND box) {
    controls::StyledScope styled;
    if (!controls::registerClasses(ICC_BAR_CLASSES)) return nullptr;
    // Owned by the top-level window, so it goes when the window goes.
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               GetAncestor(box, GA_ROOT), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tip) return nullptr;
    SendMessageW(tip, WM_SETFONT, static_cast<WPARAM>(SendMessageW(box, WM_GETFONT, 0, 0)), FALSE);
    // A long path breaks into lines rather than running off the screen.
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, (area.right - area.left) / 2);
    const std::wstring text = textOf(box);
    TOOLINFOW tool = toolFor(box, text.c_str());
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SetPropW(box, kTipProp, tip);
    return tip;
}

LRESULT makeTipOnFirstHover(HWND box, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR) {
    if (msg == WM_MOUSEMOVE && !tipOf(box)) {
        if (HWND tip = makeTip(box)) {
            // The tip watches the box from now on; this first move it
            // is told, so it starts waiting to show.
            MSG move{box, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
            GetCursorPos(&move.pt);
            SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
        }
    }
    if (msg == WM_NCDESTROY) RemovePropW(box, kTipProp);
    return callNextProcedure(box, msg, wp, lp);
}

}  // namespace

void attachWholeTextTip(HWND box) { addSubclass(box, makeTipOnFirstHover, 0); }

void setWholeTextTipFont(HWND box, HFONT font) {
    if (HWND tip = tipOf(box))
        SendMessageW(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void showTextEnd(HWND box) {
    const std::wstring text = textOf(box);
    const auto end = static_cast<WPARAM>(text.size());
    // The caret at the end shows the end; the box is read-only, so the
    // caret there changes nothing else.
    SendMessageW(box, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    if (HWND tip = tipOf(box)) {
        TOOLINFOW tool = toolFor(box, text.c_str());
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

}  // namespace halvorn::win32
