// What the player sees of the health check: the count on the main window's
// link, when the folder is scanned, and the window that lists the findings
// and cleans or undoes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/ui.h"
#include "platform/platform.h"
#include "repair/health_check/guard/hijack_guard.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {


// The health check's part of the main window's state. Every scan, cleaning
// and undo runs as a job off the windows' thread (Platform::runInBackground):
// a locked file or a slow folder never stops a window from answering.
class HealthCheck {
public:
    // Check timer, after the folder was judged: scans once the folder is
    // correct and the loading cover has lifted, and again each time the
    // folder changes to another correct one. A folder that is no longer
    // correct takes the count off the link.
    void afterCheck(Ui& main, Platform& platform);

    // Interception button: from now on each interception tick checks the
    // folder with the guard (guard/hijack_guard.h), which takes out what a
    // server writes; what is there now stays the player's.
    void startGuard(Ui& main, Platform& platform);

    // Interception timer: the guard's check, off the windows' thread; it
    // scans only when a file changed, and the link shows that scan. A tick
    // that finds the last check still under way leaves it be.
    void afterInterceptionTick(Ui& main, Platform& platform);

    // Health link: opens the window, which scans, and returns when it is
    // closed and what it started has finished.
    void openWindow(Ui& main, Platform& platform);

    // What the last scan found, as the link shows it: every row but the
    // favourites.
    std::size_t found() const { return found_; }

    // A scan of the main window's is under way.
    bool scanning() const { return scanning_; }

private:
    struct Session;
    void scanInBackground(Ui& main, Platform& platform, const std::string& folder);
    void record(Ui& main, const std::string& folder, const Scan& scan);
    void forget(Ui& main);
    void guardReported(Ui& main, GuardReport report);
    static bool showsFolder(const Ui& main, const std::string& folder);
    void showOnLink(Ui& main) const;
    void windowClicked(const std::shared_ptr<Session>& open, Ui& main, Platform& platform, const std::string& element);
    void refreshWindow(const std::shared_ptr<Session>& session, Ui& main, Platform& platform);
    // Puts back, as a job, what cleanings took out: all of the last one or
    // the rows chosen, by `putBack`, which says false when there was nothing
    // left to put back by then; `message` tells the player what came of it.
    using PutBack = std::function<bool(Platform& platform, const std::string& gameFolder,
                                       const std::vector<std::string>& reachedByExec, UndoOutcome& outcome)>;
    void putBackInBackground(const std::shared_ptr<Session>& open, Ui& main, Platform& platform, const char* busy,
                             PutBack putBack, std::string (*message)(const UndoOutcome& outcome));

    std::size_t found_ = 0;
    std::string scannedFolder_;  // empty while no correct folder has been scanned
    // Touched only by jobs, which run one after another: the windows'
    // thread reads what a check reports.
    std::shared_ptr<HijackGuard> guard_ = std::make_shared<HijackGuard>();
    bool guarding_ = false;
    bool guardChecking_ = false;
    bool guardForgets_ = false;  // the folder stopped being correct since the last check
    GuardReport guardShown_;
    bool scanning_ = false;
    // Counts the times the count was taken off the link: a scan begun
    // before that reports to nobody.
    unsigned forgotten_ = 0;
    bool windowOpen_ = false;
};

// The window while work is under way: what the summary says it does, and
// every button but Close disabled.
void showBusy(Ui& window, const char* what);

// The window's state for a scan: the summary line, one row a finding, and
// which buttons can be pressed. `folderCorrect` false shows why nothing was
// scanned.
void showScan(Ui& window, const Scan& scan, bool folderCorrect, bool canUndo);

// The rows that count on the link: hijacks and what could not be checked,
// not favourites.
std::size_t countedOnLink(const Scan& scan);

// The findings whose rows are ticked and can be cleaned, as indexes into
// the scan the rows were made from.
std::vector<std::size_t> tickedFindings(const Ui& window, const Scan& scan);

}  // namespace halvorn::health
