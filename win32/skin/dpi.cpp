#include "win32/skin/dpi.h"

#include "win32/system/system_functions.h"

namespace halvorn::win32 {
namespace {

// Looked up, not imported: Windows 7 has neither function.
template <class F>
F* user32Function(const char* name) {
    return functionIn<F>(GetModuleHandleW(L"user32.dll"), name);
}

int desktopDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// The effective DPI of the monitor the window is mostly on; 0 when the
// system cannot say.
int monitorDpi(HWND hwnd) {
    using GetForMonitor = HRESULT WINAPI(HMONITOR, int, UINT*, UINT*);
    static const auto forMonitor = functionIn<GetForMonitor>(loadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
    if (!forMonitor) return 0;
    const HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
    UINT x = 0, y = 0;
    if (!monitor || FAILED(forMonitor(monitor, kEffectiveDpi, &x, &y)) || x == 0) return 0;
    return static_cast<int>(x);
}

}  // namespace

void becomePerMonitorDpiAware() {
    using SetContext = BOOL WINAPI(HANDLE);
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, a handle value by definition.
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    if (auto set = user32Function<SetContext>("SetProcessDpiAwarenessContext")) set(perMonitorV2);
}

int dpiOf(HWND hwnd) {
    using GetForWindow = UINT WINAPI(HWND);
    static const auto forWindow = user32Function<GetForWindow>("GetDpiForWindow");
    if (hwnd && forWindow) {
        const UINT dpi = forWindow(hwnd);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    // Windows 8.1 and 10 before 1607 tell a monitor's scale only through
    // shcore, which Windows 7 does not have at all.
    if (hwnd) {
        const int dpi = monitorDpi(hwnd);
        if (dpi > 0) return dpi;
    }
    return desktopDpi();
}

}  // namespace halvorn::win32
