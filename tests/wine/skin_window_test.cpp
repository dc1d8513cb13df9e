// The skinned windows in this process, given the messages the system sends
// when the display scale changes: Wine never sends them itself, so only
// this test sees a window move from one scale to another.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/scale.h"
#include "model/texts.h"
#include "model/ui.h"
#include "model/windows.h"
#include "win32/system/text.h"
#include "win32/skin/art.h"
#include "win32/skin/skin_window.h"
#include "win32/skin/subclass.h"
#include "win32/system/startup.h"

namespace halvorn::win32 {
namespace {

struct Found {
    std::wstring text;
    HWND hwnd = nullptr;
};

BOOL CALLBACK matchText(HWND h, LPARAM lp) {
    auto* found = reinterpret_cast<Found*>(lp);
    wchar_t buf[256] = {};
    GetWindowTextW(h, buf, 256);
    if (found->text == buf) {
        found->hwnd = h;
        return FALSE;
    }
    return TRUE;
}

HWND child(HWND top, const wchar_t* text) {
    Found found{text};
    EnumChildWindows(top, matchText, reinterpret_cast<LPARAM>(&found));
    return found.hwnd;
}

// The child's edges in the top-level window, which has no frame of the
// system's: its client area is the whole window.
RECT placeIn(HWND top, HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int fontHeight(HWND h) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return -lf.lfHeight;
}

// A new window makes what lies under its loading cover once its first
// frame is out, when its thread next waits: until then, messages run.
void runUntilCreated(HWND top) {
    const ULONGLONG deadline = GetTickCount64() + 10000;
    MSG msg;
    while (!child(top, L"浏览") && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
}

void changeDpi(HWND top, int dpi, RECT suggested) {
    SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void startWindows() {
    static const bool started = [] {
        SkinWindow::registerClasses();
        return true;
    }();
    (void)started;
}

// First, while nothing in this process has loaded oleacc yet: the skinned
// windows do not start COM themselves, so the suite does not either.
TEST(LiveRegion, IsMarkedWhenAScreenReaderFirstAsksNotBefore) {
    startWindows();
    Art art;
    Ui ui{mainWindowDef()};
    SkinWindow window(ui, art, WindowEvents{}, nullptr);
    runUntilCreated(window.hwnd());
    const HWND status = child(window.hwnd(), widen(text::statusInitial).c_str());
    ASSERT_TRUE(status);
    EXPECT_EQ(GetModuleHandleW(L"oleacc.dll"), nullptr) << "accessibility was loaded before anyone asked";
    SendMessageW(status, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    EXPECT_NE(GetModuleHandleW(L"oleacc.dll"), nullptr) << "a screen reader asked, and the label was not marked";
}

struct Edits {
    HWND readOnly = nullptr, other = nullptr;
};

BOOL CALLBACK sortEdit(HWND h, LPARAM lp) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (lstrcmpiW(cls, L"Edit") != 0) return TRUE;
    auto* e = reinterpret_cast<Edits*>(lp);
    ((GetWindowLongPtrW(h, GWL_STYLE) & ES_READONLY) ? e->readOnly : e->other) = h;
    return TRUE;
}

struct TipSearch {
    HWND top;
    HWND tip = nullptr;
};

BOOL CALLBACK matchOwnedTip(HWND h, LPARAM lp) {
    auto* search = reinterpret_cast<TipSearch*>(lp);
    wchar_t cls[32] = {};
    GetClassNameW(h, cls, 32);
    if (lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0 && GetWindow(h, GW_OWNER) == search->top) search->tip = h;
    return search->tip == nullptr;
}

HWND ownedTip(HWND top) {
    TipSearch search{top};
    EnumThreadWindows(GetCurrentThreadId(), matchOwnedTip, reinterpret_cast<LPARAM>(&search));
    return search.tip;
}

// The file of the common controls loaded: the version 6 ones live in the
// system's side-by-side store, the plain ones in the system folder.
std::wstring commonControlsFile() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    std::wstring lower = path;
    CharLowerW(&lower[0]);
    return lower;
}

// The common controls cost every start megabytes; the main window shows
// none of their windows, so only the path box's tip, at the first hover,
// may load them, and then the version with visual styles. Early in the
// suite, before anything of this process has loaded them.
TEST(CommonControls, WaitForThePathBoxTipAndComeWithVisualStyles) {
    startWindows();
    Art art;
    Ui ui{mainWindowDef()};
    SkinWindow window(ui, art, WindowEvents{}, nullptr);
    runUntilCreated(window.hwnd());
    Edits edits;
    EnumChildWindows(window.hwnd(), sortEdit, reinterpret_cast<LPARAM>(&edits));
    const HWND box = edits.readOnly;
    ASSERT_TRUE(box);
    EXPECT_EQ(GetModuleHandleW(L"comctl32.dll"), nullptr) << "the main window loaded the common controls";
    EXPECT_EQ(ownedTip(window.hwnd()), nullptr);

    SendMessageW(box, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(ownedTip(window.hwnd())) << "the pointer came over the box and no tip was made";
    EXPECT_NE(commonControlsFile().find(L"_microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
        << commonControlsFile();
}

// Handles what reaches this thread for a while, but for timers: the screen
// catches up with what was painted, and nothing made later comes yet.
void handleAllButTimers(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    MSG msg;
    while (GetTickCount64() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE))
            DispatchMessageW(&msg);
    }
}

// The window as the screen shows it, one 0x00RRGGBB value a pixel.
std::vector<DWORD> pixelsOnScreen(HWND top, int& width) {
    RECT r;
    GetWindowRect(top, &r);
    width = r.right - r.left;
    const int height = r.bottom - r.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The main window's first frame is drawn before the windows of its caption
// buttons, loading cover and footer exist; once they do, they must show
// exactly what the player already saw, or the window would flicker.
TEST(FirstFrame, ShowsThePixelsTheWindowsThatFollowItDraw) {
    startWindows();
    SetCursorPos(0, 0);  // no hover look on anything
    Art art;
    Ui ui{mainWindowDef()};
    SkinWindow window(ui, art, WindowEvents{}, nullptr);
    ShowWindow(window.hwnd(), SW_SHOW);
    UpdateWindow(window.hwnd());
    ASSERT_EQ(child(window.hwnd(), L"关闭"), nullptr) << "the first frame waited for the windows it shows";
    handleAllButTimers(300);
    int width = 0;
    const std::vector<DWORD> first = pixelsOnScreen(window.hwnd(), width);

    runUntilCreated(window.hwnd());
    for (const wchar_t* made : {L"关闭", L"最小化", L"使用说明", L"载入中..."})
        ASSERT_TRUE(child(window.hwnd(), made)) << "no window for " << narrow(made);
    RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    handleAllButTimers(300);
    int widthAfter = 0;
    const std::vector<DWORD> after = pixelsOnScreen(window.hwnd(), widthAfter);
    ASSERT_EQ(first.size(), after.size());
    size_t differing = 0, firstAt = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != after[i] && differing++ == 0) firstAt = i;
    EXPECT_EQ(differing, 0u) << "first at x " << firstAt % width << ", y " << firstAt / width << ": " << std::hex
                             << first[firstAt] << " then " << after[firstAt];
}

// Each procedure put in front sees a message first and passes it on to the
// ones put there before it, down to the window's own.
std::vector<std::string>* heard = nullptr;

LRESULT CALLBACK ownProcedure(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg >= WM_APP && heard) heard->push_back("own");
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT nameThenPassOn(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR name) {
    if (msg >= WM_APP && heard) heard->push_back(reinterpret_cast<const char*>(name));
    // A message sent to the window from inside a procedure starts again at
    // the front of the chain.
    if (msg == WM_APP && std::strcmp(reinterpret_cast<const char*>(name), "front") == 0) SendMessageW(h, WM_APP + 1, 0, 0);
    return callNextProcedure(h, msg, wp, lp);
}

HWND makeChainTestWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ownProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalvornChainTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                           nullptr);
}

TEST(SubclassChain, RunsFrontToBackDownToTheWindowsOwnAlsoWhenReentered) {
    HWND h = makeChainTestWindow();
    ASSERT_TRUE(h);
    std::vector<std::string> log;
    heard = &log;
    ASSERT_TRUE(addSubclass(h, nameThenPassOn, reinterpret_cast<UINT_PTR>("back")));
    ASSERT_TRUE(addSubclass(h, nameThenPassOn, reinterpret_cast<UINT_PTR>("front")));
    SendMessageW(h, WM_APP, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"front", "front", "back", "own", "back", "own"}));
    DestroyWindow(h);
    heard = nullptr;
}

// A window destroyed by a message its chain is handling: the procedures
// still on the stack finish, and what they pass on goes nowhere.
LRESULT destroyThenPassOn(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR) {
    if (msg == WM_APP) {
        DestroyWindow(h);
        if (heard) heard->push_back(IsWindow(h) ? "alive" : "gone");
    }
    if (msg == WM_NCDESTROY && heard) heard->push_back("ncdestroy");
    return callNextProcedure(h, msg, wp, lp);
}

TEST(SubclassChain, OutlivesItsWindowWhileAMessageIsHandled) {
    HWND h = makeChainTestWindow();
    ASSERT_TRUE(h);
    std::vector<std::string> log;
    heard = &log;
    ASSERT_TRUE(addSubclass(h, nameThenPassOn, reinterpret_cast<UINT_PTR>("back")));
    ASSERT_TRUE(addSubclass(h, destroyThenPassOn, 0));
    EXPECT_EQ(SendMessageW(h, WM_APP, 0, 0), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"ncdestroy", "gone"}));
    heard = nullptr;
}

// The main window's pictures come ready to draw; they must show the same
// pixels the image codec made of the rendered PNGs, at every scale.
TEST(PackedPictures, AreThePixelsTheImageCodecDecodesFromTheRenderedPngs) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IWICImagingFactory* wic = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IWICImagingFactory, reinterpret_cast<void**>(&wic))));
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe);
    folder = folder.substr(0, folder.find_last_of(L'\\')) + L"\\rendered\\";

    Art art;
    using Picture = std::function<const Bitmap*(int dpi)>;
    auto sys = [&](SysButton which, ButtonLook look) { return [&art, which, look](int dpi) { return art.sysButton(which, look, dpi); }; };
    auto icon = [&](Icon which) { return [&art, which](int dpi) { return art.icon(which, dpi); }; };
    const std::vector<std::pair<const wchar_t*, Picture>> pictures = {
        {L"leaves_title", [&art](int dpi) { return art.titleIcon(dpi); }},
        {L"sys_close_normal", sys(SysButton::Close, ButtonLook::Normal)},
        {L"sys_close_hover", sys(SysButton::Close, ButtonLook::Hover)},
        {L"sys_close_pressed", sys(SysButton::Close, ButtonLook::Pressed)},
        {L"sys_min_normal", sys(SysButton::Minimize, ButtonLook::Normal)},
        {L"sys_min_hover", sys(SysButton::Minimize, ButtonLook::Hover)},
        {L"sys_min_pressed", sys(SysButton::Minimize, ButtonLook::Pressed)},
        {L"icon_leaves", icon(Icon::Leaves)},
        {L"icon_tick", icon(Icon::Tick)},
        {L"icon_peach", icon(Icon::Peach)},
    };
    const std::pair<const wchar_t*, int> scales[] = {{L"100", 96}, {L"125", 120}, {L"150", 144}, {L"200", 192}};
    for (const auto& [name, drawn] : pictures) {
        for (const auto& [percent, dpi] : scales) {
            const std::wstring png = folder + name + L"_" + percent + L".png";
            SCOPED_TRACE(narrow(png));
            IWICBitmapDecoder* decoder = nullptr;
            IWICBitmapFrameDecode* frame = nullptr;
            IWICFormatConverter* converter = nullptr;
            ASSERT_TRUE(SUCCEEDED(wic->CreateDecoderFromFilename(png.c_str(), nullptr, GENERIC_READ,
                                                                 WICDecodeMetadataCacheOnDemand, &decoder)));
            ASSERT_TRUE(SUCCEEDED(decoder->GetFrame(0, &frame)));
            ASSERT_TRUE(SUCCEEDED(wic->CreateFormatConverter(&converter)));
            ASSERT_TRUE(SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                                        nullptr, 0.0, WICBitmapPaletteTypeCustom)));
            UINT width = 0, height = 0;
            converter->GetSize(&width, &height);
            std::vector<BYTE> decoded(width * height * 4);
            ASSERT_TRUE(SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(decoded.size()),
                                                        decoded.data())));
            converter->Release();
            frame->Release();
            decoder->Release();

            const Bitmap* bitmap = drawn(dpi);
            ASSERT_TRUE(bitmap);
            DIBSECTION dib{};
            ASSERT_EQ(GetObjectW(bitmap->handle, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
            EXPECT_EQ(dib.dsBmih.biBitCount, 32);
            ASSERT_EQ(bitmap->width, static_cast<int>(width));
            ASSERT_EQ(bitmap->height, static_cast<int>(height));
            EXPECT_EQ(std::memcmp(dib.dsBm.bmBits, decoded.data(), decoded.size()), 0) << "other pixels";
        }
    }
    wic->Release();
}

class SkinWindowDpi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startWindows(); }

    Art art;
    Ui ui{mainWindowDef()};
};

TEST_F(SkinWindowDpi, TakesTheSuggestedRectangleAndLaysOutEveryChildAgain) {
    SkinWindow window(ui, art, WindowEvents{}, nullptr);
    runUntilCreated(window.hwnd());
    const HWND top = window.hwnd();
    const HWND browse = child(top, L"浏览");
    const HWND close = child(top, L"关闭");
    const HWND minimize = child(top, L"最小化");
    ASSERT_TRUE(browse && close && minimize);
    for (int dpi : {192, 144, 120, 168, 96}) {
        SCOPED_TRACE(dpi);
        const double f = dpi / 96.0;
        // A rectangle the system might propose: one pixel off our own
        // rounding, as its scaling of the old size may be.
        const RECT suggested{40, 50, 40 + static_cast<int>(282 * f) + 1, 50 + static_cast<int>(313 * f)};
        changeDpi(top, dpi, suggested);
        EXPECT_EQ(window.dpi(), dpi);
        RECT now;
        GetWindowRect(top, &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        EXPECT_EQ(now.right, suggested.right);
        EXPECT_EQ(now.bottom, suggested.bottom);

        // The browse button at 209, 95, 63 x 25 at 100 %.
        const RECT b = placeIn(top, browse);
        EXPECT_NEAR(b.left, 209 * f, 1.0);
        EXPECT_NEAR(b.top, 95 * f, 1.0);
        EXPECT_NEAR(b.right, 272 * f, 1.0);
        EXPECT_NEAR(b.bottom, 120 * f, 1.0);
        EXPECT_EQ(fontHeight(browse), static_cast<int>(std::floor(12 * f + 0.5)));

        // The system buttons: 30-pixel cells at 100 %, flush with the right
        // edge of whatever size the window was given.
        const RECT c = placeIn(top, close), m = placeIn(top, minimize);
        EXPECT_EQ(c.right, suggested.right - suggested.left);
        EXPECT_EQ(m.right, c.left);
        EXPECT_NEAR(c.right - c.left, 30 * f, 1.0);
        EXPECT_NEAR(c.bottom, 30 * f, 1.0);
    }
}

// A logoff or shutdown is never refused; its end is told once, and not
// when another program cancelled it.
TEST_F(SkinWindowDpi, TheSessionsEndIsNeverRefusedAndToldWhenItComes) {
    int told = 0;
    WindowEvents events;
    events.sessionEnds = [&] { ++told; };
    SkinWindow window(ui, art, events, nullptr);
    runUntilCreated(window.hwnd());
    EXPECT_EQ(SendMessageW(window.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(window.hwnd(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(told, 0) << "cancelled";
    SendMessageW(window.hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(told, 1);
}

TEST_F(SkinWindowDpi, FontsOfAScaleNoWindowShowsAnyMoreAreDeleted) {
    SkinWindow window(ui, art, WindowEvents{}, nullptr);
    runUntilCreated(window.hwnd());
    const HWND browse = child(window.hwnd(), L"浏览");
    ASSERT_TRUE(browse);
    const HGDIOBJ first = reinterpret_cast<HGDIOBJ>(SendMessageW(browse, WM_GETFONT, 0, 0));
    ASSERT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_FONT));
    changeDpi(window.hwnd(), window.dpi() == 192 ? 144 : 192, RECT{0, 0, 600, 700});
    const HGDIOBJ second = reinterpret_cast<HGDIOBJ>(SendMessageW(browse, WM_GETFONT, 0, 0));
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetObjectType(first), 0u) << "the font of the old scale is still alive";
    {
        // A second window at the same scale shares the fonts, and they
        // outlive it while the first still shows them.
        Ui usage{usageWindowDef()};
        SkinWindow other(usage, art, WindowEvents{}, window.hwnd());
        changeDpi(other.hwnd(), window.dpi(), RECT{0, 0, 600, 700});
    }
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_FONT));
}

// What an administrator's start reads of the normal Halvorn it replaces:
// the game folder its path box shows (not the hidden holder's text), and
// whether it runs elevated.
TEST_F(SkinWindowDpi, AStartThatTakesOverReadsTheFolderTheRunningWindowShows) {
    SkinWindow window(ui, art, WindowEvents{}, nullptr);
    runUntilCreated(window.hwnd());
    Edits edits;
    EnumChildWindows(window.hwnd(), sortEdit, reinterpret_cast<LPARAM>(&edits));
    ASSERT_TRUE(edits.readOnly) << "no path box";
    EXPECT_EQ(gameFolderShownBy(window.hwnd()), "");
    const std::wstring folder = L"C:\\Program Files (x86)\\反恐精英CS1.6 " + std::wstring(300, L'x');
    SetWindowTextW(edits.readOnly, folder.c_str());
    if (edits.other) SetWindowTextW(edits.other, L"D:\\stored\\elsewhere");
    EXPECT_EQ(gameFolderShownBy(window.hwnd()), narrow(folder));

    const Elevation self = elevationOfThisProcess();
    EXPECT_NE(self, Elevation::Unknown);
    EXPECT_EQ(elevationOfWindow(window.hwnd()), self);
    EXPECT_EQ(elevationOfWindow(nullptr), Elevation::Unknown);
}

}  // namespace
}  // namespace halvorn::win32
