#include "win32/message_loop.h"

#include <windows.h>

#include "win32/skin/skin_window.h"

namespace halvorn::win32 {
namespace {

SkinWindow* skinWindowOf(HWND hwnd) {
    HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (!root) return nullptr;
    wchar_t cls[32] = {};
    GetClassNameW(root, cls, 32);
    if (lstrcmpW(cls, L"HalvornWindow") != 0) return nullptr;
    return reinterpret_cast<SkinWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

bool isButton(HWND hwnd) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    return lstrcmpiW(cls, L"BUTTON") == 0;
}

bool handleKeyboard(MSG& msg) {
    SkinWindow* window = skinWindowOf(msg.hwnd);
    if (!window) return false;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && ctrl) {
        window->selectNextPage();
        return true;
    }
    // The dialog manager would walk the stacking order, which is not the
    // order a person reads the window in.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
        window->moveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
    }
    if (msg.message == WM_KEYDOWN && !ctrl &&
        (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT || msg.wParam == VK_UP || msg.wParam == VK_DOWN) &&
        window->moveFocusByArrow(static_cast<UINT>(msg.wParam)))
        return true;
    // Owner-drawn buttons cannot be default buttons, so Enter would go
    // nowhere; it presses the focused button instead.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && isButton(msg.hwnd) && IsWindowEnabled(msg.hwnd)) {
        PostMessageW(msg.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    return IsDialogMessageW(window->hwnd(), &msg) != FALSE;
}

BOOL CALLBACK applyWindow(HWND hwnd, LPARAM) {
    if (SkinWindow* window = skinWindowOf(hwnd)) window->apply();
    return TRUE;
}

}  // namespace

void applyAllWindows() { EnumThreadWindows(GetCurrentThreadId(), applyWindow, 0); }

bool runMessagesUntil(const std::function<bool()>& done) {
    MSG msg;
    while (!done()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // let the outer loop see it too
            return false;
        }
        if (got == -1) return false;
        if (handleKeyboard(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

}  // namespace halvorn::win32
