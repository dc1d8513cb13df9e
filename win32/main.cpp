// Start-up and shutdown: one main window, run until it closes, exit 0.
#include <windows.h>

#include "app/app.h"
#include "model/texts.h"
#include "win32/skin/art.h"
#include "win32/skin/dpi.h"
#include "win32/message_loop.h"
#include "win32/skin/skin_window.h"
#include "win32/system/com.h"
#include "win32/system/common_controls.h"
#include "win32/system/startup.h"
#include "win32/system/text.h"
#include "win32/win32_platform.h"

using namespace halvorn;
using namespace halvorn::win32;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    hardenProcess();
    SingleInstance instance;
    // The game folder of a normal Halvorn that this administrator's start
    // replaces.
    std::string takenOverFolder;
    if (instance.found() != OtherHalvorn::None) {
        const Elevation self = elevationOfThisProcess();
        // Only an administrator's start has a use for the other's window
        // before it decides.
        const HWND other = instance.found() == OtherHalvorn::Reachable && self == Elevation::Administrator
                               ? SingleInstance::otherWindow()
                               : nullptr;
        switch (chooseStart(instance.found(), self, other ? elevationOfWindow(other) : Elevation::Unknown)) {
            case StartChoice::Run:
                break;
            case StartChoice::SayAdministratorRunning: {
                controls::StyledScope styled;
                MessageBoxW(nullptr, widen(text::alreadyRunningAsAdministrator).c_str(),
                            widen(text::messageTitle).c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
                return 0;
            }
            case StartChoice::BringOtherForward:
                SingleInstance::activateOther();
                return 0;
            case StartChoice::TakeOver:
                takenOverFolder = gameFolderShownBy(other);
                if (!instance.takeOverFrom(other)) {
                    SingleInstance::activateOther();
                    return 0;
                }
                break;
        }
    }
    // The program takes no command line and reads no environment.
    becomePerMonitorDpiAware();
    SkinWindow::registerClasses();
    {
        Art art;
        Win32Platform platform(art);
        App app(platform);
        WindowEvents events{[&](const std::string& e) { app.clicked(e); },
                            [&](const std::string& t) { app.ticked(t); },
                            [&](const std::string& path, bool isFolder) { return app.dropped(path, isFolder); },
                            [&] { platform.endSession(); }};
        SkinWindow window(app.ui(), art, events, nullptr);
        platform.setMainWindow(window.hwnd());
        if (elevationOfThisProcess() == Elevation::Administrator) acceptDropsFromNormalPrograms(window.hwnd());
        ShowWindow(window.hwnd(), SW_SHOW);
        UpdateWindow(window.hwnd());
        if (!takenOverFolder.empty()) app.takeOverFolder(takenOverFolder);
        // Over the shown window, before the loop: an archive tool deletes
        // its temporary folder, sc.ini with it.
        const std::string unpacked = runningFromTemporaryFolder();
        if (!unpacked.empty())
            platform.showWarning(text::messageTitle,
                                 std::string(text::runningFromArchive) + "\r\n" + unpacked + "\r\n" + text::extractFirst);
        runMessagesUntil([&] { return window.closed(); });
        // What the jobs report to goes with this block.
        platform.stopWork();
    }
    com::stop();
    return 0;
}
