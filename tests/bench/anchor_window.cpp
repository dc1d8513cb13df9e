// The second yardstick for start-up: the least a program with a Chinese UI
// must do before its first pixel. Besides the bare window's work it finds a
// Chinese face that exists, makes a font of it and draws one line of text.
// Built a second time with HALVORN_VISUAL_STYLES, it also loads the common
// controls 6 through its manifest, as the program must for visual styles:
// the difference between the two is the price of those alone.
#include <windows.h>
#ifdef HALVORN_VISUAL_STYLES
#include <commctrl.h>
#endif

namespace {

HFONT font;

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool faceInstalled(const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// Windows has SimSun under its Chinese name; Wine has the WenQuanYi face.
HFONT chineseFont() {
    const wchar_t* faces[] = {L"宋体", L"SimSun", L"Microsoft YaHei", L"WenQuanYi Micro Hei"};
    const wchar_t* chosen = L"MS Shell Dlg 2";
    for (const wchar_t* face : faces) {
        if (faceInstalled(face)) {
            chosen = face;
            break;
        }
    }
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, chosen, LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(112, 172, 214));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        RECT line{8, 6, 274, 26};
        DrawTextW(dc, L"服务器搜索修复（可连老外）", -1, &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef HALVORN_VISUAL_STYLES
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
#endif
    font = chineseFont();
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"AnchorWindow";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, L"AnchorWindow", L"Anchor", WS_POPUP | WS_SYSMENU, 100, 100, 282,
                                313, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(font);
    return 0;
}
