#include "repair/health_check/guard/hijack_guard.h"

#include <algorithm>

#include "platform/folder_paths.h"
#include "repair/interception.h"

namespace halvorn::health {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool unreadIn(const Scan& scan, const std::string& path) {
    for (const Finding& finding : scan.findings)
        if (finding.kind == HijackKind::Unchecked && finding.path == path) return true;
    return false;
}

// The menu file the interception deletes anyway, relative to the game folder.
std::string interceptedMenu() { return std::string(kMenuResourceSuffix).substr(1); }

}  // namespace

bool takenOutByGuard(const Finding& finding) {
    return finding.cleanable && finding.tickedByDefault && !sameIgnoringAsciiCase(finding.file, interceptedMenu());
}

void HijackGuard::remember(Platform& platform, const Scan& scan) {
    reset();
    lastTaken_.clear();
    folder_ = scan.gameFolder;
    for (const Finding& finding : scan.findings)
        if (takenOutByGuard(finding)) ++known_[{finding.path, finding.hit.content}];
    watch(platform, scan);
}

void HijackGuard::reset() {
    folder_.clear();
    known_.clear();
    files_.clear();
    listings_.clear();
    retryAt_.clear();
    failing_.clear();
}

void HijackGuard::watch(Platform& platform, const Scan& scan) {
    for (const std::string& path : scan.tried) {
        if (files_.count(path)) continue;
        Watched watched;
        watched.stamp = platform.fileStamp(path);
        files_[path] = watched;
    }
    listings_ = scan.listings;
}

// Files that changed at the last check and are as they were then, and
// files whose retry is due; notes every new change on the way.
std::vector<std::string> HijackGuard::settledFiles(Platform& platform) {
    std::vector<std::string> settled;
    for (auto& [path, watched] : files_) {
        const std::optional<FileStamp> now = platform.fileStamp(path);
        if (now != watched.stamp) {
            watched.stamp = now;
            watched.settling = now.has_value();
            continue;
        }
        const auto retry = retryAt_.find(path);
        if (watched.settling || (retry != retryAt_.end() && checks_ >= retry->second)) settled.push_back(path);
    }
    return settled;
}

bool HijackGuard::stillAsSettled(Platform& platform, const std::string& path) const {
    const auto watched = files_.find(path);
    return watched != files_.end() && watched->second.stamp && platform.fileStamp(path) == watched->second.stamp;
}

std::vector<std::size_t> HijackGuard::newFindings(const Scan& scan, const std::vector<std::string>& settled) const {
    std::vector<std::size_t> found;
    std::map<Key, int> seen;
    for (std::size_t i = 0; i < scan.findings.size(); ++i) {
        const Finding& finding = scan.findings[i];
        if (!takenOutByGuard(finding)) continue;
        // The first occurrences of a known command are the known ones; a
        // second copy of it written since is new.
        const Key key{finding.path, finding.hit.content};
        const auto known = known_.find(key);
        if (++seen[key] <= (known == known_.end() ? 0 : known->second)) continue;
        if (!contains(settled, finding.path)) continue;
        const auto retry = retryAt_.find(finding.path);
        if (retry != retryAt_.end() && checks_ < retry->second) continue;
        found.push_back(i);
    }
    return found;
}

void HijackGuard::takeOut(Platform& platform, const Scan& scan, const std::vector<std::size_t>& found) {
    const CleaningOutcome outcome = cleanFindings(platform, scan, found, BackupKind::Automatic);
    if (outcome.removed() > 0) lastTaken_.clear();
    for (const FileOutcome& file : outcome.files) {
        failing_.erase(std::remove_if(failing_.begin(), failing_.end(),
                                      [&](const FileOutcome& f) { return f.path == file.path; }),
                       failing_.end());
        if (file.ok) {
            intercepted_ += file.removed;
            retryAt_.erase(file.path);
            for (const std::size_t i : found)
                if (scan.findings[i].path == file.path) lastTaken_.push_back(scan.findings[i]);
        } else if (file.changed) {
            // Written again between the scan and the cleaning: it settles anew.
            files_[file.path].stamp.reset();
        } else {
            retryAt_[file.path] = checks_ + kChecksBetweenRetries;
            failing_.push_back(file);
        }
    }
    if (!outcome.backupFolder.empty()) pruneAutomaticBackups(platform);
}

std::optional<Scan> HijackGuard::check(Platform& platform, const std::string& folder) {
    ++checks_;
    if (folder.empty()) {
        reset();
        return std::nullopt;
    }
    if (!sameIgnoringAsciiCase(folder, folder_)) {
        // A folder chosen while the interception runs loses nothing without
        // the player's say: what it holds now is his to decide.
        Scan scan = scanGameFolder(platform, folder);
        remember(platform, scan);
        return scan;
    }
    const std::vector<std::string> settled = settledFiles(platform);
    bool listed = false;
    for (const auto& [where, names] : listings_) listed = listed || platform.listFiles(where, "*") != names;
    if (settled.empty() && !listed) return std::nullopt;

    Scan scan = scanGameFolder(platform, folder_);
    std::vector<std::size_t> found = newFindings(scan, settled);
    // Never a file the game is writing right now: it waits for the next check.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](std::size_t i) { return !stillAsSettled(platform, scan.findings[i].path); }),
                found.end());
    // A file the scan could not read (the game holds it) is looked at
    // again at the next check; the others are settled.
    for (const std::string& path : settled) files_[path].settling = unreadIn(scan, path);
    if (!found.empty()) {
        takeOut(platform, scan, found);
        scan = scanGameFolder(platform, folder_);
        for (const std::string& path : settled) files_[path].stamp = platform.fileStamp(path);
    }
    watch(platform, scan);
    return scan;
}

}  // namespace halvorn::health
