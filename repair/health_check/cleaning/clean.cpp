#include "model/texts.h"
#include "repair/file_advice.h"
#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/cleaning/message_lines.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

constexpr const char* kLine = "\r\n";

// The ticked findings of one file.
struct FileToClean {
    const Finding* first;  // names the file
    std::vector<Hit> hits;
};

// In the order of the list, each finding once, whatever the order and
// repeats of `ticked`.
std::vector<FileToClean> tickedByFile(const Scan& scan, const std::vector<std::size_t>& ticked) {
    std::vector<char> isTicked(scan.findings.size(), 0);
    for (const std::size_t index : ticked)
        if (index < isTicked.size()) isTicked[index] = 1;
    std::vector<FileToClean> files;
    for (std::size_t index = 0; index < isTicked.size(); ++index) {
        const Finding& finding = scan.findings[index];
        if (!isTicked[index] || !finding.cleanable || finding.hit.begin >= finding.hit.end) continue;
        FileToClean* same = nullptr;
        for (FileToClean& file : files)
            if (file.first->path == finding.path) same = &file;
        if (!same) {
            files.push_back({&finding, {}});
            same = &files.back();
        }
        same->hits.push_back(finding.hit);
    }
    return files;
}

const Bytes* scannedContent(const Scan& scan, const std::string& path) {
    for (const ScannedFile& file : scan.files)
        if (file.path == path) return &file.content;
    return nullptr;
}

class Cleaner {
public:
    Cleaner(Platform& platform, BackupKind kind) : platform_(platform), kind_(kind) {}

    FileOutcome clean(const Scan& scan, const FileToClean& file) {
        const Finding& finding = *file.first;
        FileOutcome outcome;
        outcome.file = shownFile(finding);
        outcome.path = finding.path;

        const Bytes* scanned = scannedContent(scan, finding.path);
        const FileRead read = platform_.readFileWithReason(finding.path, kFileLimit);
        // Still held since the scan: not a change, the same trouble again.
        if (read.outcome == FileRead::Outcome::Failed) return failed(outcome, read.failure.reason, read.failure.code);
        const std::optional<Bytes> now =
            read.outcome == FileRead::Outcome::Read ? std::optional<Bytes>(read.content) : std::nullopt;
        if (!scanned || !now || *now != *scanned) {
            outcome.changed = true;
            return failed(outcome, text::changedSinceScan);
        }
        const std::optional<FileAttributes> attributes = platform_.fileAttributes(finding.path);
        if (!attributes) {
            outcome.changed = true;
            return failed(outcome, text::changedSinceScan);
        }
        if (attributes->reparsePoint) return failed(outcome, text::isLink);

        if (!backup_) {
            FileResult why;
            backup_ = BackupFolder::create(platform_, kind_, why);
            if (!backup_) return failed(outcome, text::noBackupFolder + why.reason, why.code);
        }
        const BackupEntry entry{*attributes, relativeInBackup(finding.file, finding.virtualStoreCopy), finding.path};
        const Bytes cleaned = withoutHits(*now, file.hits);
        FileResult result = backup_->store(entry.relative, *now);
        // What the cleaning leaves too: beside the file as it was, it tells
        // an undo which lines changed, once the game has rewritten the file.
        if (result.ok) result = backup_->store(afterCleaning(entry.relative), cleaned);
        if (!result.ok) return failed(outcome, text::backupFailed + result.reason, result.code);
        // Recorded before the file changes, so that undo knows of it even if
        // the program stops right after.
        result = backup_->add(entry);
        if (!result.ok) return failed(outcome, text::backupFailed + result.reason, result.code);

        // A copy must stay inside the local app data folder, a game file
        // inside the game folder: no link below either may steer the write.
        // Only in place of the bytes just backed up: what the game writes
        // meanwhile stands.
        const std::string& within =
            finding.virtualStoreCopy ? platform_.virtualStoreRoots().localAppData : scan.gameFolder;
        result = platform_.replaceFileIfUnchanged(finding.path, *now, cleaned, within);
        if (!result.ok) {
            backup_->remove(entry);
            // The game wrote it after the read: as if after the scan.
            if (result.code == file_error::changedWhileWaiting || result.code == file_error::changedSinceRead) {
                outcome.changed = true;
                return failed(outcome, text::changedSinceScan);
            }
            return failed(outcome, result.reason, result.code);
        }
        outcome.removed = static_cast<int>(file.hits.size());
        return outcome;
    }

    // A cleaning that changed no file leaves no backup folder behind: there
    // is nothing in it to undo, and an automatic one tried every minute
    // would leave a folder each time.
    void finish() {
        if (backup_ && !backup_->recordsFiles() && backup_->discard().ok) backup_.reset();
    }

    std::string backupFolder() const { return backup_ && backup_->holdsFiles() ? backup_->path() : std::string(); }

private:
    Platform& platform_;
    const BackupKind kind_;
    std::optional<BackupFolder> backup_;
};

}  // namespace

void addProblem(std::string& lines, const FileOutcome& file) {
    lines += kLine;
    lines += file.file;
    lines += kLine;
    lines += "    ";
    lines += halvorn::text::failureReason;
    lines += file.reason;
    const std::string advice = adviceFor(file.code);
    if (advice.empty()) return;
    lines += kLine;
    lines += "    ";
    lines += advice;
}

void addSection(std::string& message, const char* lead, const std::string& lines) {
    if (lines.empty()) return;
    message += kLine;
    message += kLine;
    message += lead;
    message += lines;
}

int CleaningOutcome::removed() const {
    int total = 0;
    for (const FileOutcome& file : files)
        if (file.ok) total += file.removed;
    return total;
}

CleaningOutcome cleanFindings(Platform& platform, const Scan& scan, const std::vector<std::size_t>& ticked,
                              BackupKind kind) {
    CleaningOutcome outcome;
    Cleaner cleaner(platform, kind);
    for (const FileToClean& file : tickedByFile(scan, ticked)) outcome.files.push_back(cleaner.clean(scan, file));
    cleaner.finish();
    outcome.backupFolder = cleaner.backupFolder();
    return outcome;
}

std::string cleaningMessage(const CleaningOutcome& outcome) {
    if (outcome.files.empty()) return text::nothingTicked;
    std::string message = text::cleanedLead;
    message += std::to_string(outcome.removed());
    message += text::cleanedTail;
    std::string failures, changes;
    for (const FileOutcome& file : outcome.files) {
        if (file.ok) {
            message += kLine;
            message += file.file;
            message += "：";
            message += std::to_string(file.removed);
            message += text::placesInFile;
        } else if (file.changed) {
            changes += kLine;
            changes += file.file;
        } else {
            addProblem(failures, file);
        }
    }
    addSection(message, text::notCleanedLead, failures);
    addSection(message, text::changedLead, changes);
    if (!outcome.backupFolder.empty()) {
        addSection(message, text::backupFolderLead, kLine + outcome.backupFolder);
        if (outcome.removed() > 0) {
            message += kLine;
            message += text::undoHint;
        }
    }
    return message;
}

FileOutcome failed(FileOutcome outcome, const std::string& reason, unsigned long code) {
    outcome.ok = false;
    outcome.reason = reason;
    outcome.code = code;
    return outcome;
}

}  // namespace halvorn::health
