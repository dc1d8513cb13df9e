#include "app/app.h"

#include "model/names.h"
#include "model/windows.h"
#include "gamedir/game_directory.h"
#include "repair/server_list.h"

namespace halvorn {

App::App(Platform& platform) : platform_(platform), ui_(mainWindowDef()) {}

void App::clicked(const std::string& element) {
    if (element == el::browseButton) {
        browse(ui_, platform_, offer_.pickerStart(ui_));
    } else if (element == el::useFoundButton) {
        offer_.useOffered(ui_, platform_);
    } else if (element == el::interceptionButton) {
        startInterception(ui_, platform_, interception_);
        health_.startGuard(ui_, platform_);
    } else if (element == el::agreeButton) {
        acceptAgreement(ui_);
    } else if (element == el::repairButton) {
        // A disabled button refuses clicks; this holds even when the system
        // layer lets one through.
        if (!ui_.disabled(el::repairButton)) repairServerList(ui_, platform_, repair_);
    } else if (element == el::usageLink) {
        platform_.openUsageWindow();
    } else if (element == el::healthLink) {
        health_.openWindow(ui_, platform_);
    }
    // Every other element, the interception notice included, does nothing.
}

void App::ticked(const std::string& timer) {
    // A tick can still be queued when its timer has just been stopped; a
    // stopped timer must not run its handler again (a second fill would
    // overwrite a folder chosen since).
    if (ui_.period(timer.c_str()) == 0) return;
    if (timer == el::checkTimer) {
        checkGameDirectory(ui_, platform_);
        health_.afterCheck(ui_, platform_);
        offer_.afterCheck(ui_, platform_);
    } else if (timer == el::fillTimer) {
        fillStoredPath(ui_);
    } else if (timer == el::hintTimer) {
        mirrorDirectoryStatus(ui_);
    } else if (timer == el::interceptionTimer) {
        deleteMenuResourceAgain(ui_, platform_, interception_);
        health_.afterInterceptionTick(ui_, platform_);
    }
}

void App::takeOverFolder(const std::string& folder) { takeFolder(ui_, platform_, folder); }

bool App::dropped(const std::string& path, bool isFolder) {
    return halvorn::dropped(ui_, platform_, path, isFolder);
}

}  // namespace halvorn
