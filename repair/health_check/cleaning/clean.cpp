#include <algorithm>

#include "gamedir/folder_paths.h"
#include "app/model/texts.h"
#include "repair/file_advice.h"
#include "repair/health_check/cleaning/backup.h"
#include "repair/health_check/cleaning_texts.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {
namespace {

const std::string kLine = "\r\n";

// The ticked findings of one file.
struct FileToClean {
    const Finding* first;  // names the file
    std::vector<Hit> hits;
};

std::vector<FileToClean> tickedByFile(const Scan& scan, std::vector<std::size_t> ticked) {
    std::sort(ticked.begin(), ticked.end());
    ticked.erase(std::unique(ticked.begin(), ticked.end()), ticked.end());
    std::vector<FileToClean> files;
    for (const std::size_t index : ticked) {
        if (index >= scan.findings.size()) continue;
        const Finding& finding = scan.findings[index];
        if (!finding.cleanable || finding.hit.begin >= finding.hit.end) continue;
        auto same = std::find_if(files.begin(), files.end(),
                                 [&](const FileToClean& f) { return f.first->path == finding.path; });
        if (same == files.end()) {
            files.push_back({&finding, {}});
            same = files.end() - 1;
        }
        same->hits.push_back(finding.hit);
    }
    for (FileToClean& file : files)
        std::sort(file.hits.begin(), file.hits.end(), [](const Hit& a, const Hit& b) { return a.begin < b.begin; });
    return files;
}

const Bytes* scannedContent(const Scan& scan, const std::string& path) {
    for (const ScannedFile& file : scan.files)
        if (file.path == path) return &file.content;
    return nullptr;
}

std::string shown(const Finding& finding) {
    return finding.virtualStoreCopy ? finding.file + text::virtualStoreMark : finding.file;
}

FileOutcome failed(FileOutcome outcome, const std::string& reason, unsigned long code = 0) {
    outcome.ok = false;
    outcome.reason = reason;
    outcome.code = code;
    return outcome;
}

class Cleaner {
public:
    explicit Cleaner(Platform& platform) : platform_(platform) {}

    FileOutcome clean(const Scan& scan, const FileToClean& file) {
        const Finding& finding = *file.first;
        FileOutcome outcome;
        outcome.file = shown(finding);

        const Bytes* scanned = scannedContent(scan, finding.path);
        const std::optional<Bytes> now = platform_.readFile(finding.path, kFileLimit);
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
            backup_ = BackupFolder::create(platform_, BackupKind::Cleaning, why);
            if (!backup_) return failed(outcome, text::noBackupFolder + why.reason, why.code);
        }
        const BackupEntry entry{*attributes, relativeInBackup(finding.file, finding.virtualStoreCopy), finding.path};
        FileResult result = backup_->store(entry.relative, *now);
        if (!result.ok) return failed(outcome, text::backupFailed + result.reason, result.code);
        // Recorded before the file changes, so that undo knows of it even if
        // the program stops right after.
        result = backup_->add(entry);
        if (!result.ok) return failed(outcome, text::backupFailed + result.reason, result.code);

        result = platform_.replaceFile(finding.path, withoutHits(*now, file.hits));
        if (!result.ok) {
            backup_->remove(entry);
            return failed(outcome, result.reason, result.code);
        }
        outcome.removed = static_cast<int>(file.hits.size());
        return outcome;
    }

    std::string backupFolder() const { return backup_ && backup_->holdsFiles() ? backup_->path() : std::string(); }

private:
    Platform& platform_;
    std::optional<BackupFolder> backup_;
};

// One failed file: its name, the reason, and advice where there is some.
std::string problemLines(const FileOutcome& file) {
    std::string lines = file.file + kLine + "    " + halvorn::text::failureReason + file.reason;
    const std::string advice = adviceFor(file.code);
    if (!advice.empty()) lines += kLine + "    " + advice;
    return lines;
}

}  // namespace

int CleaningOutcome::removed() const {
    int total = 0;
    for (const FileOutcome& file : files)
        if (file.ok) total += file.removed;
    return total;
}

CleaningOutcome cleanFindings(Platform& platform, const Scan& scan, const std::vector<std::size_t>& ticked) {
    CleaningOutcome outcome;
    Cleaner cleaner(platform);
    for (const FileToClean& file : tickedByFile(scan, ticked)) outcome.files.push_back(cleaner.clean(scan, file));
    outcome.backupFolder = cleaner.backupFolder();
    return outcome;
}

std::string cleaningMessage(const CleaningOutcome& outcome) {
    if (outcome.files.empty()) return text::nothingTicked;
    std::string message = text::cleanedLead + std::to_string(outcome.removed()) + text::cleanedTail;
    for (const FileOutcome& file : outcome.files)
        if (file.ok) message += kLine + file.file + "：" + std::to_string(file.removed) + text::placesInFile;

    std::string failures, changes;
    for (const FileOutcome& file : outcome.files) {
        if (file.ok) continue;
        if (file.changed)
            changes += kLine + file.file;
        else
            failures += kLine + problemLines(file);
    }
    if (!failures.empty()) message += kLine + kLine + text::notCleanedLead + failures;
    if (!changes.empty()) message += kLine + kLine + text::changedLead + changes;
    if (!outcome.backupFolder.empty())
        message += kLine + kLine + text::backupFolderLead + kLine + outcome.backupFolder +
                   (outcome.removed() > 0 ? kLine + text::undoHint : std::string());
    return message;
}

}  // namespace halvorn::health
