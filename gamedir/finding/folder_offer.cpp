#include "gamedir/finding/folder_offer.h"

#include "gamedir/finding/folder_search.h"
#include "gamedir/game_directory.h"
#include "model/names.h"
#include "model/texts.h"

namespace halvorn::finding {
namespace {

bool folderCorrect(const Ui& ui) { return ui.caption(el::statusLabel) == text::directoryValid; }

bool offerShown(const Ui& ui) { return ui.visible(el::useFoundButton); }

}  // namespace

void FolderOffer::afterCheck(Ui& ui, Platform& platform) {
    // Before the fill the path box is empty whatever is stored.
    if (ui.visible(el::loadingCover)) return;
    if (folderCorrect(ui)) {
        due_ = true;
        found_.clear();
    } else if (due_ && !searching_) {
        startSearch(ui, platform);
    }
    show(ui, platform);
}

void FolderOffer::startSearch(Ui& ui, Platform& platform) {
    due_ = false;
    searching_ = true;
    // Shared with the search's own thread, which may outlive this object
    // at the program's end.
    auto result = std::make_shared<std::vector<std::string>>();
    platform.searchOnOwnThread(
        [result](FolderSearchSystem& system) { *result = findGameFolders(system); },
        [this, result, &ui, &platform] {
            searching_ = false;
            found_ = std::move(*result);
            show(ui, platform);
        });
}

void FolderOffer::show(Ui& ui, Platform& platform) {
    if (folderCorrect(ui)) found_.clear();
    // A folder that stopped passing the check (removed, renamed, a stick
    // pulled out) is no longer offered; the next one found may be.
    while (!found_.empty() && !isGameDirectory(found_.front(), platform)) found_.erase(found_.begin());
    const bool offer = !found_.empty();
    ui.setCaption(el::foundFolderLabel, offer ? std::string(text::foundFolder) + found_.front() : std::string());
    ui.setVisible(el::foundFolderLabel, offer);
    ui.setVisible(el::useFoundButton, offer);
}

void FolderOffer::useOffered(Ui& ui, Platform& platform) {
    if (!offerShown(ui) || found_.empty()) return;
    const std::string folder = found_.front();
    takeFolder(ui, platform, folder);
    // Taken: the next check finds it correct; until then nothing invites a
    // second click.
    found_.clear();
    show(ui, platform);
}

std::string FolderOffer::pickerStart(const Ui& ui) const {
    return offerShown(ui) && !found_.empty() ? found_.front() : ui.content(el::pathBox);
}

}  // namespace halvorn::finding
