#include "repair/health_check/health_window.h"

#include <algorithm>

#include "model/names.h"
#include "model/texts.h"
#include "model/windows.h"
#include "gamedir/game_directory.h"
#include "platform/background_job.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/guard/guard_notice.h"

namespace halvorn::health {
namespace {

bool anyFailed(const std::vector<FileOutcome>& files) {
    for (const FileOutcome& f : files)
        if (!f.ok) return true;
    return false;
}

void tell(Platform& platform, const std::string& message, bool failed) {
    if (failed)
        platform.showWarning(halvorn::text::messageTitle, message);
    else
        platform.showMessage(halvorn::text::messageTitle, message);
}

std::size_t countOf(const Scan& scan, HijackKind kind) {
    std::size_t n = 0;
    for (const Finding& f : scan.findings) n += f.kind == kind ? 1 : 0;
    return n;
}

// Hijacks first, then what could not be checked; "nothing found" only when
// nothing is left unchecked either, and then a word on the favourites.
std::string summaryOf(const Scan& scan, bool folderCorrect) {
    if (!folderCorrect) return halvorn::text::folderNotChecked;
    const std::size_t unchecked = countOf(scan, HijackKind::Unchecked);
    const std::size_t favourites = countOf(scan, HijackKind::Favourite);
    const std::size_t hijacks = countedOnLink(scan) - unchecked;
    std::string summary;
    if (hijacks > 0) summary = halvorn::text::foundBefore + std::to_string(hijacks) + halvorn::text::foundAfter;
    if (unchecked > 0)
        summary += halvorn::text::uncheckedBefore + std::to_string(unchecked) + halvorn::text::uncheckedAfter;
    if (!summary.empty()) return summary;  // the favourites are in the list; the line has no room for them
    summary = halvorn::text::nothingFound;
    if (favourites > 0)
        summary += std::string("。") + halvorn::text::favouritesBefore + std::to_string(favourites) +
                   halvorn::text::favouritesAfter;
    return summary;
}

// After a cleaning, a file it could not write that the rescan cannot read
// either (the game holds it) keeps the rows it had, ticked as they were, so
// that the next try has them; its bytes as first read go with them.
void keepRowsOfHeldFiles(Scan& rescanned, const Scan& before, const std::vector<std::string>& notWritten) {
    for (const std::string& path : notWritten) {
        bool readNow = false;
        for (const ScannedFile& file : rescanned.files) readNow = readNow || file.path == path;
        if (readNow) continue;
        auto samePath = [&](const Finding& f) { return f.path == path; };
        rescanned.findings.erase(std::remove_if(rescanned.findings.begin(), rescanned.findings.end(), samePath),
                                 rescanned.findings.end());
        for (const Finding& f : before.findings)
            if (samePath(f)) rescanned.findings.push_back(f);
        for (const ScannedFile& file : before.files)
            if (file.path == path) rescanned.files.push_back(file);
    }
}

ListRow rowOf(const Finding& f) {
    ListRow row;
    row.cells.reserve(3);
    row.cells.push_back(shownFile(f));
    row.cells.push_back(oneLine(f.content));
    row.cells.push_back(f.explanation);
    // The game's copy of a script's bind has no tick of its own: it goes
    // with the script's row (withGamesCopies).
    row.checkable = f.cleanable && !f.gamesCopy;
    row.checked = row.checkable && f.tickedByDefault;
    return row;
}

// After a rescan, a row that was there before keeps the tick the player
// gave it: what was left unticked on purpose stays unticked.
void keepPlayersTicks(Ui& window, const std::vector<ListRow>& before) {
    std::vector<ListRow> rows = window.rows(el::healthList);
    for (ListRow& row : rows) {
        if (!row.checkable) continue;
        for (const ListRow& old : before)
            if (old.checkable && old.cells == row.cells) row.checked = old.checked;
    }
    window.setRows(el::healthList, std::move(rows));
}

// What the interception took out by itself, after the scan's rows: each
// can be ticked and put back alone; none is ticked to begin with.
void listTakenOut(Ui& window, const std::vector<TakenOut>& taken) {
    window.setDisabled(el::putBackButton, taken.empty());
    if (taken.empty()) return;
    std::vector<ListRow> rows = window.rows(el::healthList);
    for (const TakenOut& t : taken) {
        ListRow row;
        std::string explanation = health::text::takenOutWhen + t.when;
        if (!t.nowThere.empty()) explanation += health::text::restoredDefault + oneLine(t.nowThere);
        row.cells = {t.file, oneLine(t.content), explanation + health::text::takenOutTail};
        row.checkable = true;
        row.checked = false;
        rows.push_back(std::move(row));
    }
    window.setRows(el::healthList, std::move(rows));
}

}  // namespace

std::size_t countedOnLink(const Scan& scan) {
    std::size_t n = 0;
    // A copy the game keeps of a script's bind is that script's hijack,
    // counted at its row.
    for (const Finding& f : scan.findings) n += counted(f.kind) && !f.gamesCopy ? 1 : 0;
    return n;
}

void showScan(Ui& window, const Scan& scan, bool folderCorrect, bool canUndo) {
    window.setCaption(el::healthSummary, summaryOf(scan, folderCorrect));
    std::vector<ListRow> rows;
    bool anyCleanable = false;
    for (const Finding& f : scan.findings) {
        rows.push_back(rowOf(f));
        anyCleanable = anyCleanable || f.cleanable;
    }
    window.setRows(el::healthList, std::move(rows));
    window.setDisabled(el::cleanButton, !anyCleanable);
    window.setDisabled(el::undoButton, !canUndo);
    window.setDisabled(el::copyButton, !folderCorrect);
}

std::vector<std::size_t> tickedFindings(const Ui& window, const Scan& scan) {
    std::vector<std::size_t> ticked;
    const std::vector<ListRow>& rows = window.rows(el::healthList);
    for (std::size_t i = 0; i < rows.size() && i < scan.findings.size(); ++i)
        if (rows[i].checked && rows[i].checkable && scan.findings[i].cleanable) ticked.push_back(i);
    return withGamesCopies(scan, std::move(ticked));
}

void showBusy(Ui& window, const char* what) {
    window.setCaption(el::healthSummary, what);
    window.setDisabled(el::cleanButton, true);
    window.setDisabled(el::undoButton, true);
    window.setDisabled(el::putBackButton, true);
    window.setDisabled(el::copyButton, true);
}

namespace {

// What the window shows of a folder: whether it is a game folder, what a
// scan of it found, and whether a cleaning can be undone. A job.
struct Look {
    bool correct = false;
    Scan scan;
    bool canUndo = false;
    std::string undoNote;  // which cleaning the undo button undoes, and those of other folders
    std::vector<TakenOut> takenOut;  // what the interception took out, each to put back alone
};

// What the undo button would undo now: when, and whose cleaning it was;
// then the folders chosen before that still have cleanings, by name, since
// only choosing one of them again undoes those.
std::string undoNoteFor(Platform& platform, const std::string& gameFolder) {
    std::string note;
    if (const std::optional<LastCleaning> last = lastCleaning(platform, gameFolder)) {
        note = health::text::undoWillUndo + last->when +
               (last->record.kind == BackupKind::Automatic ? health::text::automaticCleaning
                                                          : health::text::playersCleaning);
    }
    const std::vector<std::string> others = otherCleanedFolders(platform, gameFolder);
    if (!others.empty()) {
        if (!note.empty()) note += "。";
        note += health::text::otherFoldersLead;
        for (std::size_t i = 0; i < others.size(); ++i) note += (i ? "、" : "") + others[i];
        note += health::text::otherFoldersTail;
    }
    return note;
}

Look lookAt(Platform& platform, const std::string& folder) {
    Look look;
    look.correct = isGameDirectory(folder, platform);
    if (look.correct) look.scan = scanGameFolder(platform, folder);
    const std::string cleanedFolder = look.correct ? folder : std::string();
    look.canUndo = canUndoLastCleaning(platform, cleanedFolder);
    look.undoNote = undoNoteFor(platform, cleanedFolder);
    look.takenOut = takenOutByInterception(platform, cleanedFolder);
    return look;
}

struct Cleaned {
    CleaningOutcome outcome;
    Look look;
    GuardReport guard;  // after the guard took the result as the player's
};

struct Undone {
    bool tried = false;  // false: there was nothing to undo by then
    UndoOutcome outcome;
    Look look;
    GuardReport guard;
};

}  // namespace

// The open window: its state, the scan its rows were made from (whatever
// the timers scan meanwhile: the player's ticks refer to it), and whether a
// job of its own is under way. Shared with that job's completion, which may
// come after the window has closed.
struct HealthCheck::Session {
    Ui window{healthWindowDef()};
    Scan shown;
    std::vector<TakenOut> takenOut;  // the rows after the scan's
    bool busy = false;

    void show(HealthCheck& health, Ui& main, const std::string& folder, Look look) {
        if (look.correct) health.record(main, folder, look.scan);
        const std::vector<ListRow> before = window.rows(el::healthList);
        shown = std::move(look.scan);
        showScan(window, shown, look.correct, look.canUndo);
        window.setCaption(el::undoNote, look.undoNote);
        takenOut = std::move(look.takenOut);
        listTakenOut(window, takenOut);
        keepPlayersTicks(window, before);
    }
};

void HealthCheck::afterCheck(Ui& main, Platform& platform) {
    const bool correct = !main.visible(el::loadingCover) && main.caption(el::statusLabel) == halvorn::text::directoryValid;
    if (!correct) {
        forget(main);
        return;
    }
    const std::string& folder = main.content(el::pathBox);
    if (folder != scannedFolder_) scanInBackground(main, platform, folder);
}

void HealthCheck::startGuard(Ui& main, Platform& platform) {
    if (guarding_) return;
    guarding_ = true;
    // What is there when the interception starts stays the player's: the
    // guard takes the folder as a scan finds it now, and the link shows
    // that scan. Without a correct folder, its first check does.
    if (scannedFolder_.empty()) {
        guardForgets_ = true;
        return;
    }
    guardChecking_ = true;
    guardForgets_ = false;  // this job starts it afresh
    prepareRules();
    const unsigned forgotten = forgotten_;
    const std::string folder = scannedFolder_;
    inBackground<Scan>(
        platform,
        [&platform, guard = guard_, folder] {
            guard->reset();
            Scan scan = scanGameFolder(platform, folder);
            guard->remember(platform, scan);
            return scan;
        },
        [this, &main, folder, forgotten](Scan scan) {
            guardChecking_ = false;
            if (forgotten == forgotten_ && showsFolder(main, folder)) record(main, folder, scan);
        });
}

void HealthCheck::afterInterceptionTick(Ui& main, Platform& platform) {
    if (!guarding_ || scannedFolder_.empty() || guardChecking_) return;  // the check timer scans the first time
    guardChecking_ = true;
    prepareRules();
    const unsigned forgotten = forgotten_;
    const std::string folder = scannedFolder_;
    const bool fresh = guardForgets_;
    guardForgets_ = false;
    struct Checked {
        std::optional<Scan> scan;
        GuardReport report;
    };
    inBackground<Checked>(
        platform,
        [&platform, guard = guard_, folder, fresh] {
            if (fresh) guard->reset();
            Checked checked;
            checked.scan = guard->check(platform, folder);
            checked.report = guard->report();
            return checked;
        },
        [this, &main, folder, forgotten](Checked checked) {
            guardChecking_ = false;
            // Another folder was chosen meanwhile: the next check is of that one.
            if (!showsFolder(main, folder)) return;
            guardReported(main, std::move(checked.report));
            // The folder stopped being a game folder meanwhile.
            if (checked.scan && forgotten == forgotten_) record(main, folder, *checked.scan);
        });
}

void HealthCheck::openWindow(Ui& main, Platform& platform) {
    // The window is modal, but its completion may keep this call going
    // after it closed, and the main window answers meanwhile.
    if (windowOpen_) return;
    windowOpen_ = true;
    auto session = std::make_shared<Session>();
    refreshWindow(session, main, platform);
    platform.openHealthWindow(session->window, [this, session, &main, &platform](const std::string& element) {
        windowClicked(session, main, platform, element);
    });
    // A cleaning or undo goes on to its end when the window closes, so no
    // file is left half done; what it did is still told.
    platform.waitUntil([session] { return !session->busy; });
    windowOpen_ = false;
}

void HealthCheck::refreshWindow(const std::shared_ptr<Session>& session, Ui& main, Platform& platform) {
    const std::string folder = main.content(el::pathBox);
    session->busy = true;
    showBusy(session->window, health::text::checking);
    prepareRules();
    inBackground<Look>(
        platform, [&platform, folder] { return lookAt(platform, folder); },
        [this, session, &main, folder](Look look) {
            session->busy = false;
            session->show(*this, main, folder, std::move(look));
        });
}

void HealthCheck::windowClicked(const std::shared_ptr<Session>& open, Ui& main, Platform& platform,
                                const std::string& element) {
    Session& session = *open;
    Ui& window = session.window;
    if (element == el::closeButton) {
        window.setVisible(el::frame, false);
        return;
    }
    // Nothing else while the window's own work is under way; its buttons
    // are disabled, and this holds even when the system lets a click through.
    if (session.busy || window.disabled(element.c_str())) return;
    const std::string folder = main.content(el::pathBox);
    if (element == el::copyButton) {
        if (platform.copyToClipboard(reportText(session.shown)))
            platform.showMessage(halvorn::text::messageTitle, halvorn::text::reportCopied);
        else
            platform.showWarning(halvorn::text::messageTitle, halvorn::text::clipboardBusy);
    } else if (element == el::cleanButton) {
        const std::vector<std::size_t> ticked = tickedFindings(window, session.shown);
        if (ticked.empty()) {
            platform.showMessage(halvorn::text::messageTitle, health::text::nothingTicked);
            return;
        }
        session.busy = true;
        showBusy(window, health::text::cleaning);
        prepareRules();
        inBackground<Cleaned>(
            platform,
            [&platform, scan = session.shown, ticked, folder, guard = guard_] {
                Cleaned cleaned;
                cleaned.outcome = cleanFindings(platform, scan, ticked);
                cleaned.look = lookAt(platform, folder);
                // What the player left stays his: the guard takes it as known.
                if (cleaned.look.correct) guard->remember(platform, cleaned.look.scan);
                cleaned.guard = guard->report();
                return cleaned;
            },
            [this, open, &main, &platform, folder](Cleaned cleaned) {
                open->busy = false;
                // A file that could not be written (the game holds it) and
                // cannot be read now keeps its rows, ticked as they were.
                std::vector<std::string> notWritten;
                for (const FileOutcome& file : cleaned.outcome.files)
                    if (!file.ok && !file.changed) notWritten.push_back(file.path);
                if (cleaned.look.correct) keepRowsOfHeldFiles(cleaned.look.scan, open->shown, notWritten);
                guardReported(main, std::move(cleaned.guard));
                open->show(*this, main, folder, std::move(cleaned.look));
                tell(platform, cleaningMessage(cleaned.outcome), anyFailed(cleaned.outcome.files));
            });
    } else if (element == el::putBackButton) {
        std::vector<TakenOut> chosen;
        const std::vector<ListRow>& rows = window.rows(el::healthList);
        for (std::size_t i = 0; i < session.takenOut.size(); ++i) {
            const std::size_t row = session.shown.findings.size() + i;
            if (row < rows.size() && rows[row].checked) chosen.push_back(session.takenOut[i]);
        }
        if (chosen.empty()) {
            platform.showMessage(halvorn::text::messageTitle, health::text::nothingChosenToPutBack);
            return;
        }
        putBackInBackground(
            open, main, platform, health::text::puttingBack,
            [chosen](Platform& platform, const std::string& checked, const std::vector<std::string>& reached,
                     UndoOutcome& outcome) {
                outcome = putBackTakenOut(platform, checked, reached, chosen);
                return true;
            },
            putBackMessage);
    } else if (element == el::undoButton) {
        putBackInBackground(
            open, main, platform, health::text::undoing,
            [](Platform& platform, const std::string& checked, const std::vector<std::string>& reached,
               UndoOutcome& outcome) {
                // Undone meanwhile (another Halvorn): only the window changes.
                if (!canUndoLastCleaning(platform, checked)) return false;
                // Files go back only into the folder whose check the window
                // shows, and only those its check reads.
                outcome = undoLastCleaning(platform, checked, reached);
                return true;
            },
            undoMessage);
    }
}

void HealthCheck::putBackInBackground(const std::shared_ptr<Session>& open, Ui& main, Platform& platform,
                                      const char* busy, PutBack putBack,
                                      std::string (*message)(const UndoOutcome& outcome)) {
    Session& session = *open;
    const std::string folder = main.content(el::pathBox);
    session.busy = true;
    showBusy(session.window, busy);
    prepareRules();
    inBackground<Undone>(
        platform,
        [&platform, folder, checked = session.shown.gameFolder, reached = session.shown.reachedByExec,
         putBack = std::move(putBack), guard = guard_] {
            Undone undone;
            undone.tried = putBack(platform, checked, reached, undone.outcome);
            undone.look = lookAt(platform, folder);
            // Only what came back is new to the guard's record: the
            // player's, until a server writes it again.
            if (undone.look.correct) guard->remember(platform, undone.look.scan);
            undone.guard = guard->report();
            return undone;
        },
        [this, open, &main, &platform, folder, message](Undone undone) {
            open->busy = false;
            guardReported(main, std::move(undone.guard));
            open->show(*this, main, folder, std::move(undone.look));
            if (undone.tried)
                tell(platform, message(undone.outcome),
                     anyFailed(undone.outcome.files) || !undone.outcome.refused.empty());
        });
}

void HealthCheck::scanInBackground(Ui& main, Platform& platform, const std::string& folder) {
    if (scanning_) return;
    scanning_ = true;
    prepareRules();
    const unsigned forgotten = forgotten_;
    inBackground<Scan>(
        platform, [&platform, folder] { return scanGameFolder(platform, folder); },
        [this, &main, folder, forgotten](Scan found) {
            scanning_ = false;
            // The folder stopped being a game folder meanwhile, or another
            // was chosen: the next check scans that one.
            if (forgotten != forgotten_ || !showsFolder(main, folder)) return;
            record(main, folder, found);
        });
}

// What a scan of another folder found is of no use on the link: the
// player sees the folder in the path box.
bool HealthCheck::showsFolder(const Ui& main, const std::string& folder) { return main.content(el::pathBox) == folder; }

void HealthCheck::guardReported(Ui& main, GuardReport report) {
    guardShown_ = std::move(report);
    showGuardNotice(main, guardShown_);
}

void HealthCheck::record(Ui& main, const std::string& folder, const Scan& scan) {
    found_ = countedOnLink(scan);
    scannedFolder_ = folder;
    showOnLink(main);
}

void HealthCheck::forget(Ui& main) {
    ++forgotten_;
    guardForgets_ = true;
    found_ = 0;
    scannedFolder_.clear();
    showOnLink(main);
}

void HealthCheck::showOnLink(Ui& main) const {
    if (found_ == 0) {
        main.setCaption(el::healthLink, halvorn::text::healthCheck);
        main.setColour(el::healthLink, kLinkBlue);
    } else {
        main.setCaption(el::healthLink, std::string(halvorn::text::healthCheck) + "（" + std::to_string(found_) + "）");
        main.setColour(el::healthLink, kErrorRed);
    }
}

}  // namespace halvorn::health
