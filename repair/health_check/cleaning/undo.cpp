#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/cleaning/changed_lines.h"
#include "platform/folder_paths.h"
#include "platform/file_rules.h"
#include "repair/health_check/cleaning/message_lines.h"
#include "repair/health_check/cleaning/undo_targets.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

constexpr const char* kLine = "\r\n";

bool plain(const FileAttributes& a) { return !a.readOnly && !a.hidden && !a.system; }

// A file of a backup folder. An elevated run takes it only when its own
// owner and rights say no ordinary program could have written it, judged
// and read through one handle.
std::optional<Bytes> readSaved(Platform& platform, const std::string& path) {
    return platform.elevated() ? platform.readAdministratorsFile(path, kFileLimit) : platform.readFile(path, kFileLimit);
}

// Where an entry goes back to and the folder its write must stay inside, so
// that no link placed below it since the cleaning can steer the write: the
// local app data folder for a VirtualStore copy, the game folder for the
// game's own file.
struct Target {
    std::string path;
    std::string within;
};

// What an undo does to one file, worked out before any file is touched.
struct Plan {
    FileOutcome outcome;       // not ok: this file cannot be put back now
    bool refused = false;      // changed since the cleaning, and its lines have no sure place
    bool alreadyBack = false;
    Target target;
    BackupEntry entry;
    std::optional<FileAttributes> attributesNow;  // nothing: no file there now
    std::optional<Bytes> now;
    Bytes content;                // what goes there
    FileAttributes attributes;    // and with which attributes
};

class Restorer {
public:
    Restorer(Platform& platform, const LastCleaning& cleaning, const std::string& gameFolder,
             const std::vector<std::string>& reachedByExec)
        : platform_(platform),
          cleaning_(cleaning),
          gameFolder_(gameFolder),
          reachedByExec_(reachedByExec),
          roots_(platform.virtualStoreRoots()),
          putBack_(placesPutBack(platform)) {}

    // Reads and decides; writes nothing.
    Plan plan(const BackupEntry& entry) {
        Plan plan;
        plan.entry = entry;
        FileOutcome& outcome = plan.outcome;
        outcome.file = shownName(entry.relative);
        const std::optional<std::string> derived = restoreTarget(entry, gameFolder_, roots_, reachedByExec_);
        if (!derived) return failedPlan(plan, text::notRestorable);
        // The record only confirms: a path it names elsewhere is a planted
        // or an edited record, or one of another game folder.
        if (!sameIgnoringAsciiCase(*derived, entry.original))
            return failedPlan(plan, text::recordDisagrees + entry.original);
        plan.target = {*derived, isVirtualStoreEntry(entry.relative) ? roots_.localAppData : gameFolder_};
        outcome.path = plan.target.path;

        const std::optional<Bytes> saved = readSaved(platform_, cleaning_.folder + "\\" + entry.relative);
        if (!saved) return failedPlan(plan, text::backupMissing);
        plan.content = *saved;
        plan.attributes = entry.attributes;

        plan.attributesNow = platform_.fileAttributes(plan.target.path);
        // Gone since the cleaning: the file comes back whole, if nothing
        // else is made there first.
        if (!plan.attributesNow) return plan;
        if (plan.attributesNow->reparsePoint) return failedPlan(plan, text::isLink);
        plan.now = platform_.readFile(plan.target.path, kFileLimit);
        if (!plan.now) return failedPlan(plan, text::cannotRead);
        if (*plan.now == *saved) {
            plan.alreadyBack = *plan.attributesNow == entry.attributes;
            return plan;
        }
        // As the cleaning left it: the whole file goes back. A folder of an
        // earlier version has no copy to tell; it goes back whole, as then.
        const std::optional<Bytes> after = readSaved(platform_, cleaning_.folder + "\\" + afterCleaning(entry.relative));
        if (!after || *after == *plan.now) return plan;
        // Written since (the game saves config.cfg at every exit): only the
        // lines the cleaning took, where they stood, and the rest of what is
        // there now stays as it is.
        // A place the player already put back alone is back.
        const std::vector<ChangedLines> places = changedLines(*saved, *after);
        std::vector<ChangedLines> left;
        for (std::size_t i = 0; i < places.size(); ++i)
            if (!wasPutBack({cleaning_.folder, entry.relative, i})) left.push_back(places[i]);
        const std::optional<Bytes> linesBack = putBack(*plan.now, left);
        if (!linesBack) {
            plan.refused = true;
            return failedPlan(plan, text::changedSinceCleaning);
        }
        plan.content = *linesBack;
        if (plan.content == *plan.now) plan.alreadyBack = *plan.attributesNow == entry.attributes;
        return plan;
    }

    FileOutcome restore(const Plan& plan) {
        FileOutcome outcome = plan.outcome;
        if (!outcome.ok || plan.alreadyBack) return outcome;
        // Whatever is there now is kept first, so the undo itself loses nothing.
        if (plan.now) {
            const FileResult kept = keep({*plan.attributesNow, plan.entry.relative, plan.target.path}, *plan.now);
            if (!kept.ok) return failed(outcome, text::backupFailed + kept.reason, kept.code);
        }
        // Only in place of the bytes just kept: a write of the game's since
        // stands, and this file is left for another undo.
        FileResult result = platform_.replaceFileIfUnchanged(plan.target.path, plan.now, plan.content, plan.target.within);
        if (!result.ok) {
            if (result.code == file_error::changedSinceRead) return failed(outcome, text::changedDuringUndo, result.code);
            return failed(outcome, result.reason, result.code);
        }
        // The replace leaves a normal file; put back what the file had.
        if (!plain(plan.attributes)) {
            result = platform_.setFileAttributes(plan.target.path, plan.attributes);
            if (!result.ok) return failed(outcome, text::attributesNotRestored + result.reason, result.code);
        }
        return outcome;
    }

    std::string beforeUndoFolder() const { return before_ && before_->holdsFiles() ? before_->path() : std::string(); }

private:
    bool wasPutBack(const PutBackPlace& place) const {
        for (const PutBackPlace& done : putBack_)
            if (done.sameAs(place)) return true;
        return false;
    }

    static Plan failedPlan(Plan plan, const std::string& reason) {
        plan.outcome = failed(plan.outcome, reason);
        return plan;
    }

    FileResult keep(const BackupEntry& entry, const Bytes& content) {
        if (!before_) {
            FileResult why;
            before_ = BackupFolder::create(platform_, BackupKind::BeforeUndo, why);
            if (!before_) return FileResult::failure(text::noBackupFolder + why.reason, why.code);
            before_->belongsTo(cleaning_.folder);
        }
        const FileResult stored = before_->store(entry.relative, content);
        return stored.ok ? before_->add(entry) : stored;
    }

    Platform& platform_;
    const LastCleaning& cleaning_;
    const std::string& gameFolder_;
    const std::vector<std::string>& reachedByExec_;
    const VirtualStoreRoots roots_;
    const std::vector<PutBackPlace> putBack_;
    std::optional<BackupFolder> before_;
};

// For an elevated run: the first of `items` that someone other than an
// administrator could have written; empty when there is none. Checked on
// the items themselves, so a link among them counts as what it is, never
// as what it leads to.
std::string firstUntrusted(Platform& platform, const std::vector<std::string>& items) {
    for (const std::string& item : items)
        if (!platform.onlyAdministratorsCanWrite(item)) return item;
    return std::string();
}

// The saved files of a record and the folders on the way to each, inside
// the cleaning's folder.
std::vector<std::string> savedItems(Platform& platform, const std::string& folder, const BackupRecord& record) {
    std::vector<std::string> items;
    for (const BackupEntry& entry : record.entries) {
        for (const std::string& item : file_rules::itemsBelow(folder + "\\" + entry.relative, folder))
            items.push_back(item);
        const std::string after = folder + "\\" + afterCleaning(entry.relative);
        if (platform.fileExists(after))
            for (const std::string& item : file_rules::itemsBelow(after, folder)) items.push_back(item);
    }
    return items;
}

// The record of the cleaning's folder read afresh once the folder and the
// record are found to be an administrator's alone, and the saved files it
// names found so too; nothing when anything is not.
std::optional<BackupRecord> trustedRecord(Platform& platform, const std::string& folder) {
    if (!platform.onlyAdministratorsCanWrite(folder)) return std::nullopt;
    // The record's rights and bytes through one handle: what is used is
    // what was judged.
    const std::optional<Bytes> bytes = platform.readAdministratorsFile(folder + "\\" + kRecordName, kFileLimit);
    if (!bytes) return std::nullopt;
    std::optional<BackupRecord> record = parseRecord(std::string(bytes->begin(), bytes->end()));
    if (!record || !firstUntrusted(platform, savedItems(platform, folder, *record)).empty()) return std::nullopt;
    return record;
}

}  // namespace

bool canUndoLastCleaning(Platform& platform, const std::string& gameFolder) {
    return lastCleaning(platform, gameFolder).has_value();
}

UndoOutcome undoLastCleaning(Platform& platform, const std::string& gameFolder,
                             const std::vector<std::string>& reachedByExec) {
    UndoOutcome outcome;
    if (gameFolder.empty()) {
        if (lastCleaning(platform, gameFolder) || !otherCleanedFolders(platform, gameFolder).empty())
            outcome.refused = text::noGameFolderForUndo;
        return outcome;
    }
    std::optional<LastCleaning> last = lastCleaning(platform, gameFolder);
    if (!last) return outcome;
    if (platform.elevated()) {
        // The record as judged; each saved file is judged again as it is read.
        std::optional<BackupRecord> record = trustedRecord(platform, last->folder);
        if (!record) {
            outcome.refused = std::string(text::untrustedBackupLead) + kLine + last->folder + kLine + kLine +
                              text::untrustedBackupAdvice;
            return outcome;
        }
        last->record = std::move(*record);
    }
    Restorer restorer(platform, *last, gameFolder, reachedByExec);
    std::vector<Plan> plans;
    std::string refusedFiles;
    for (const BackupEntry& entry : last->record.entries) {
        plans.push_back(restorer.plan(entry));
        if (plans.back().refused) addProblem(refusedFiles, plans.back().outcome);
    }
    // A file whose lines have no sure place stops the whole undo before
    // anything is written: half a cleaning put back would be a guess too.
    if (!refusedFiles.empty()) {
        outcome.refused = text::undoRefusedLead + refusedFiles + kLine + kLine + text::undoRefusedAdvice;
        noteUndoIncomplete(platform, last->folder);  // kept from pruning until it is undone
        return outcome;
    }
    bool everyFile = true;
    for (const Plan& plan : plans) {
        outcome.files.push_back(restorer.restore(plan));
        everyFile = everyFile && outcome.files.back().ok;
    }
    outcome.backupFolder = restorer.beforeUndoFolder();
    // Marked only when every file is back: a file the game held can be put
    // back by another undo once the game is closed.
    if (everyFile) {
        const FileResult marked = markUndone(platform, last->folder, outcome.backupFolder);
        if (!marked.ok) outcome.notMarked = marked.reason;
    } else {
        noteUndoIncomplete(platform, last->folder);
    }
    return outcome;
}

std::string undoMessage(const UndoOutcome& outcome) {
    if (!outcome.refused.empty()) return outcome.refused;
    if (outcome.files.empty()) return text::nothingToUndo;
    std::string restored, failures;
    for (const FileOutcome& file : outcome.files) {
        if (file.ok) {
            restored += kLine;
            restored += file.file;
        } else {
            addProblem(failures, file);
        }
    }
    std::string message;
    if (!restored.empty()) {
        message = text::restoredLead;
        message += restored;
    }
    if (!failures.empty()) {
        if (message.empty())
            message = text::notRestoredLead + failures;
        else
            addSection(message, text::notRestoredLead, failures);
        message += kLine;
        message += text::undoAgainHint;
    }
    if (!outcome.backupFolder.empty()) addSection(message, text::beforeUndoLead, kLine + outcome.backupFolder);
    if (!outcome.notMarked.empty()) addSection(message, text::notMarkedLead, kLine + outcome.notMarked);
    return message;
}

}  // namespace halvorn::health

namespace halvorn::health {
namespace {

std::string linesAsText(Platform& platform, const std::vector<Bytes>& lines) {
    std::string text;
    for (const Bytes& line : lines) {
        Bytes bare = line;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
        if (!text.empty()) text += " / ";
        text += platform.bytesToText(bare);
    }
    return text;
}

// The places of one entry of a cleaning: its file as it was and as the
// cleaning left it, compared line by line; nothing for a folder of an
// earlier version, which kept only the first.
std::optional<std::vector<ChangedLines>> placesOf(Platform& platform, const std::string& cleaning,
                                                  const BackupEntry& entry) {
    const std::optional<Bytes> saved = readSaved(platform, cleaning + "\\" + entry.relative);
    const std::optional<Bytes> after = readSaved(platform, cleaning + "\\" + afterCleaning(entry.relative));
    if (!saved || !after) return std::nullopt;
    return changedLines(*saved, *after);
}

}  // namespace

std::vector<TakenOut> takenOutByInterception(Platform& platform, const std::string& gameFolder) {
    std::vector<TakenOut> rows;
    if (gameFolder.empty()) return rows;
    const std::vector<PutBackPlace> done = placesPutBack(platform);
    std::size_t cleanings = 0;
    for (const LastCleaning& cleaning : automaticCleanings(platform, gameFolder)) {
        if (++cleanings > kAutomaticBackupsKept) break;
        for (const BackupEntry& entry : cleaning.record.entries) {
            const std::optional<std::vector<ChangedLines>> places = placesOf(platform, cleaning.folder, entry);
            if (!places) continue;
            for (std::size_t i = 0; i < places->size(); ++i) {
                const PutBackPlace place{cleaning.folder, entry.relative, i};
                bool already = false;
                for (const PutBackPlace& d : done) already = already || d.sameAs(place);
                if (already) continue;
                rows.push_back({place, entry, cleaning.when, shownName(entry.relative),
                                linesAsText(platform, (*places)[i].before), linesAsText(platform, (*places)[i].after)});
            }
        }
    }
    return rows;
}

UndoOutcome putBackTakenOut(Platform& platform, const std::string& gameFolder,
                            const std::vector<std::string>& reachedByExec, const std::vector<TakenOut>& chosen) {
    UndoOutcome outcome;
    if (gameFolder.empty()) {
        outcome.refused = text::noGameFolderForUndo;
        return outcome;
    }
    const VirtualStoreRoots roots = platform.virtualStoreRoots();
    std::optional<BackupFolder> before;
    // One file at a time, each with every chosen place of it.
    std::vector<bool> handled(chosen.size(), false);
    for (std::size_t first = 0; first < chosen.size(); ++first) {
        if (handled[first]) continue;
        FileOutcome file;
        file.file = chosen[first].file;
        const std::optional<std::string> target = restoreTarget(chosen[first].entry, gameFolder, roots, reachedByExec);
        std::vector<std::size_t> ofFile;
        for (std::size_t i = first; i < chosen.size(); ++i) {
            const std::optional<std::string> other = restoreTarget(chosen[i].entry, gameFolder, roots, reachedByExec);
            if (!handled[i] && other == target) ofFile.push_back(i), handled[i] = true;
        }
        auto fail = [&](const std::string& reason, unsigned long code = 0) {
            outcome.files.push_back(failed(file, reason, code));
        };
        if (!target) {
            fail(text::notRestorable);
            continue;
        }
        file.path = *target;
        if (!sameIgnoringAsciiCase(*target, chosen[first].entry.original)) {
            fail(text::recordDisagrees + chosen[first].entry.original);
            continue;
        }
        const std::optional<FileAttributes> attributes = platform.fileAttributes(*target);
        if (attributes && attributes->reparsePoint) {
            fail(text::isLink);
            continue;
        }
        const std::optional<Bytes> now = attributes ? platform.readFile(*target, kFileLimit) : std::nullopt;
        if (!now) {
            fail(attributes ? text::cannotRead : text::backupMissing);
            continue;
        }
        // Each place from its own cleaning's copies, as an elevated run
        // trusts them; every one must find its sure place, or none is put.
        Bytes content = *now;
        std::string problem;
        for (const std::size_t i : ofFile) {
            const TakenOut& row = chosen[i];
            if (platform.elevated() && !trustedRecord(platform, row.place.cleaning)) {
                problem = std::string(text::untrustedBackupLead) + row.place.cleaning;
                break;
            }
            const std::optional<std::vector<ChangedLines>> places = placesOf(platform, row.place.cleaning, row.entry);
            const std::optional<Bytes> back = places && row.place.index < places->size()
                                                  ? putBack(content, {(*places)[row.place.index]})
                                                  : std::nullopt;
            if (!back) {
                problem = text::changedSinceCleaning;
                break;
            }
            content = *back;
        }
        if (!problem.empty()) {
            fail(problem);
            continue;
        }
        if (!before) {
            FileResult why;
            before = BackupFolder::create(platform, BackupKind::BeforeUndo, why);
            if (!before) {
                fail(text::noBackupFolder + why.reason, why.code);
                continue;
            }
            before->belongsTo(chosen[first].place.cleaning);
        }
        const BackupEntry kept{*attributes, chosen[first].entry.relative, *target};
        FileResult result = before->store(kept.relative, *now);
        if (result.ok) result = before->add(kept);
        if (!result.ok) {
            fail(text::backupFailed + result.reason, result.code);
            continue;
        }
        const std::string within = isVirtualStoreEntry(kept.relative) ? roots.localAppData : gameFolder;
        result = platform.replaceFileIfUnchanged(*target, *now, content, within);
        if (!result.ok) {
            before->remove(kept);
            fail(result.code == file_error::changedSinceRead ? text::changedDuringUndo : result.reason, result.code);
            continue;
        }
        if (!plain(*attributes)) platform.setFileAttributes(*target, *attributes);
        for (const std::size_t i : ofFile) {
            const FileResult noted = notePutBack(platform, chosen[i].place);
            if (!noted.ok) outcome.notMarked = noted.reason;
        }
        outcome.files.push_back(file);
    }
    outcome.backupFolder = before && before->holdsFiles() ? before->path() : std::string();
    return outcome;
}

std::string putBackMessage(const UndoOutcome& outcome) {
    if (!outcome.refused.empty()) return outcome.refused;
    if (outcome.files.empty()) return text::nothingChosenToPutBack;
    std::string message = undoMessage(outcome);
    const std::string lead = text::restoredLead;
    if (message.rfind(lead, 0) == 0) message = text::putBackLead + message.substr(lead.size());
    return message;
}

}  // namespace halvorn::health
