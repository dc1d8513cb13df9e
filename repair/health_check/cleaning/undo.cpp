#include "repair/health_check/cleaning/backup.h"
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

// Where an entry goes back to and the folder its write must stay inside, so
// that no link placed below it since the cleaning can steer the write: the
// local app data folder for a VirtualStore copy, the game folder for the
// game's own file.
struct Target {
    std::string path;
    std::string within;
};

class Restorer {
public:
    Restorer(Platform& platform, const LastCleaning& cleaning, const std::string& gameFolder,
             const std::vector<std::string>& reachedByExec)
        : platform_(platform),
          cleaning_(cleaning),
          gameFolder_(gameFolder),
          reachedByExec_(reachedByExec),
          roots_(platform.virtualStoreRoots()) {}

    FileOutcome restore(const BackupEntry& entry) {
        FileOutcome outcome;
        outcome.file = shownName(entry.relative);
        const std::optional<std::string> derived = restoreTarget(entry, gameFolder_, roots_, reachedByExec_);
        if (!derived) return failed(outcome, text::notRestorable);
        // The record only confirms: a path it names elsewhere is a planted
        // or an edited record, or one of another game folder.
        if (!sameIgnoringAsciiCase(*derived, entry.original))
            return failed(outcome, text::recordDisagrees + entry.original);
        const Target target{*derived, isVirtualStoreEntry(entry.relative) ? roots_.localAppData : gameFolder_};

        const std::optional<Bytes> saved = platform_.readFile(cleaning_.folder + "\\" + entry.relative, kFileLimit);
        if (!saved) return failed(outcome, text::backupMissing);

        // Whatever is there now is kept first, so the undo itself loses nothing.
        const std::optional<FileAttributes> attributes = platform_.fileAttributes(target.path);
        if (attributes) {
            if (attributes->reparsePoint) return failed(outcome, text::isLink);
            const std::optional<Bytes> now = platform_.readFile(target.path, kFileLimit);
            if (!now) return failed(outcome, text::cannotRead);
            const bool alreadyBack = *now == *saved && *attributes == entry.attributes;
            if (alreadyBack) return outcome;
            const FileResult kept = keep({*attributes, entry.relative, target.path}, *now);
            if (!kept.ok) return failed(outcome, text::backupFailed + kept.reason, kept.code);
        }

        FileResult result = platform_.replaceFile(target.path, *saved, target.within);
        if (!result.ok) return failed(outcome, result.reason, result.code);
        // The replace leaves a normal file; put back what the file had.
        if (!plain(entry.attributes)) {
            result = platform_.setFileAttributes(target.path, entry.attributes);
            if (!result.ok) return failed(outcome, text::attributesNotRestored + result.reason, result.code);
        }
        return outcome;
    }

    std::string beforeUndoFolder() const { return before_ && before_->holdsFiles() ? before_->path() : std::string(); }

private:
    FileResult keep(const BackupEntry& entry, const Bytes& content) {
        if (!before_) {
            FileResult why;
            before_ = BackupFolder::create(platform_, BackupKind::BeforeUndo, why);
            if (!before_) return FileResult::failure(text::noBackupFolder + why.reason, why.code);
        }
        const FileResult stored = before_->store(entry.relative, content);
        return stored.ok ? before_->add(entry) : stored;
    }

    Platform& platform_;
    const LastCleaning& cleaning_;
    const std::string& gameFolder_;
    const std::vector<std::string>& reachedByExec_;
    const VirtualStoreRoots roots_;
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
std::vector<std::string> savedItems(const std::string& folder, const BackupRecord& record) {
    std::vector<std::string> items;
    for (const BackupEntry& entry : record.entries)
        for (const std::string& item : file_rules::itemsBelow(folder + "\\" + entry.relative, folder))
            items.push_back(item);
    return items;
}

// The record of the cleaning's folder read afresh once the folder and the
// record are found to be an administrator's alone, and the saved files it
// names found so too; nothing when anything is not.
std::optional<BackupRecord> trustedRecord(Platform& platform, const std::string& folder) {
    if (!firstUntrusted(platform, {folder, folder + "\\" + kRecordName}).empty()) return std::nullopt;
    std::optional<BackupRecord> record = recordIn(platform, folder);
    if (!record || !firstUntrusted(platform, savedItems(folder, *record)).empty()) return std::nullopt;
    return record;
}

}  // namespace

bool canUndoLastCleaning(Platform& platform) {
    return lastCleaning(platform).has_value();
}

UndoOutcome undoLastCleaning(Platform& platform, const std::string& gameFolder,
                             const std::vector<std::string>& reachedByExec) {
    UndoOutcome outcome;
    std::optional<LastCleaning> last = lastCleaning(platform);
    if (!last) return outcome;
    if (gameFolder.empty()) {
        outcome.refused = text::noGameFolderForUndo;
        return outcome;
    }
    if (platform.elevated()) {
        // Checked first, then read again: what is used is what was checked.
        std::optional<BackupRecord> record = trustedRecord(platform, last->folder);
        if (!record) {
            outcome.refused = std::string(text::untrustedBackupLead) + kLine + last->folder + kLine + kLine +
                              text::untrustedBackupAdvice;
            return outcome;
        }
        last->record = std::move(*record);
    }
    Restorer restorer(platform, *last, gameFolder, reachedByExec);
    bool everyFile = true;
    for (const BackupEntry& entry : last->record.entries) {
        outcome.files.push_back(restorer.restore(entry));
        everyFile = everyFile && outcome.files.back().ok;
    }
    outcome.backupFolder = restorer.beforeUndoFolder();
    // Marked only when every file is back: a file the game held can be put
    // back by another undo once the game is closed.
    if (everyFile) markUndone(platform, last->folder, outcome.backupFolder);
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
    return message;
}

}  // namespace halvorn::health
