// The offer of a game folder found on this computer, on the first page:
// when the search runs, what the page shows, and what a click on the offer
// does. A folder the player chose that passes the check is never
// second-guessed: no search runs and no offer shows while it is correct.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/ui.h"
#include "platform/platform.h"

namespace halvorn::finding {

class FolderOffer {
public:
    // After every check tick, once the stored path is in the path box (the
    // loading cover has lifted): a search starts when the folder is
    // incorrect and has not been searched for since it last was correct;
    // the offer shows the first folder found that still passes the check,
    // for as long as the status says the folder is incorrect.
    void afterCheck(Ui& ui, Platform& platform);

    // The use button: exactly what a browse that returned the offered
    // folder does. Nothing while no offer shows.
    void useOffered(Ui& ui, Platform& platform);

    // Where the browse button opens the picker: at the offered folder while
    // one shows, otherwise where the game folder is now, so a person fixing
    // a slightly wrong choice starts from it.
    std::string pickerStart(const Ui& ui) const;

    bool searching() const { return searching_; }

private:
    void startSearch(Ui& ui, Platform& platform);
    void show(Ui& ui, Platform& platform);

    // A search is due at the next incorrect check: at the start, and again
    // after every check that found the folder correct.
    bool due_ = true;
    bool searching_ = false;
    std::vector<std::string> found_;  // best first; the first is offered
};

}  // namespace halvorn::finding
