// The main window's logic: its state and the handler of each event.
#pragma once

#include <string>

#include "gamedir/finding/folder_offer.h"
#include "model/ui.h"
#include "platform/platform.h"
#include "repair/health_check/health_window.h"
#include "repair/interception.h"
#include "repair/server_list.h"

namespace halvorn {

class App {
public:
    explicit App(Platform& platform);

    Ui& ui() { return ui_; }
    const health::HealthCheck& health() const { return health_; }
    const finding::FolderOffer& offer() const { return offer_; }
    const Ui& ui() const { return ui_; }

    // A button, label or link of the main window was clicked.
    void clicked(const std::string& element);

    // A timer of the main window ticked.
    void ticked(const std::string& timer);

    // This Halvorn replaces one that ran with `folder` as its game folder:
    // it is taken as if chosen.
    void takeOverFolder(const std::string& folder);

    // A folder or file was dropped on the main window. True when it was
    // taken as the game folder.
    bool dropped(const std::string& path, bool isFolder);

private:
    Platform& platform_;
    Ui ui_;
    InterceptionWatch interception_;
    ServerListRepair repair_;
    health::HealthCheck health_;
    finding::FolderOffer offer_;
};

}  // namespace halvorn
