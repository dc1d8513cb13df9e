// Start-up and shutdown: one main window, run until it closes, exit 0.
#include <windows.h>
#include <commctrl.h>

#include "app/app.h"
#include "app/model/texts.h"
#include "platform/win32/skin/art.h"
#include "platform/win32/skin/dpi.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/skin/skin_window.h"
#include "platform/win32/system/com.h"
#include "platform/win32/system/startup.h"
#include "platform/win32/win32_platform.h"

using namespace halvorn;
using namespace halvorn::win32;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    hardenProcess();
    SingleInstance instance;
    if (!instance.first()) {
        SingleInstance::activateOther();
        return 0;
    }
    // The program takes no command line and reads no environment.
    becomePerMonitorDpiAware();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    SkinWindow::registerClasses();
    {
        Art art;
        Win32Platform platform(art);
        App app(platform);
        WindowEvents events{[&](const std::string& e) { app.clicked(e); },
                            [&](const std::string& t) { app.ticked(t); },
                            [&](const std::string& path, bool isFolder) { return app.dropped(path, isFolder); }};
        SkinWindow window(app.ui(), art, events, nullptr);
        platform.setMainWindow(window.hwnd());
        ShowWindow(window.hwnd(), SW_SHOW);
        UpdateWindow(window.hwnd());
        // Over the shown window, before the loop: an archive tool deletes
        // its temporary folder, sc.ini with it.
        const std::string unpacked = runningFromTemporaryFolder();
        if (!unpacked.empty())
            platform.showWarning(text::messageTitle,
                                 std::string(text::runningFromArchive) + "\r\n" + unpacked + "\r\n" + text::extractFirst);
        runMessagesUntil([&] { return window.closed(); });
    }
    com::stop();
    return 0;
}
