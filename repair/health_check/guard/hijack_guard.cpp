#include "repair/health_check/guard/hijack_guard.h"

#include <algorithm>

#include "platform/folder_paths.h"
#include "repair/health_check/cleaning/default_binds.h"
#include "repair/interception.h"

namespace halvorn::health {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A few dozen at most: a list is smaller in the exe than a tree.
void addOnce(std::vector<std::string>& list, std::string item) {
    if (!contains(list, item)) list.push_back(std::move(item));
}

bool unreadIn(const Scan& scan, const std::string& path) {
    for (const Finding& finding : scan.findings)
        if (finding.kind == HijackKind::Unchecked && finding.path == path) return true;
    return false;
}

const Bytes* scannedContent(const Scan& scan, const std::string& path) {
    for (const ScannedFile& file : scan.files)
        if (file.path == path) return &file.content;
    return nullptr;
}

// One hijack, however often the game writes it back: a bind by its key and
// command in the folder (config.cfg holds the game's copy of a script's),
// anything else by its file and command.
std::string hijackOf(const Finding& finding, const std::string& folder) {
    const std::string bound = boundKeyOf(finding);
    if (!bound.empty()) return folder + "\n" + bound;
    return finding.path + "\n" + finding.hit.content;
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
    record(scan, {});
    for (const Finding& finding : scan.findings)
        if (finding.kind == HijackKind::Unchecked) unreadAtRecord_.push_back(finding.path);
    watch(platform, scan, false);
}

void HijackGuard::reset() {
    folder_.clear();
    known_.clear();
    recordedBinds_.clear();
    unreadAtRecord_.clear();
    rejudge_ = false;
    files_.clear();
    listings_.clear();
    retryAt_.clear();
    failing_.clear();
}

// What `scan` holds, as the player's: all of it, or what lies at or under
// `onlyUnder`.
void HijackGuard::record(const Scan& scan, const std::string& onlyUnder) {
    for (const Finding& finding : scan.findings) {
        if (!onlyUnder.empty() && !isWithinFolder(finding.path, onlyUnder)) continue;
        if (takenOutByGuard(finding)) ++known_[{finding.path, finding.hit.content}];
        const std::string bound = boundKeyOf(finding);
        if (!bound.empty() && !keepsPlayersBinds(finding.file)) addOnce(recordedBinds_, bound);
    }
}

// A file the record could not read (the game held it) held something then
// that nobody saw: what it holds when first read is taken for that.
void HijackGuard::recordFirstReads(const Scan& scan) {
    for (auto it = unreadAtRecord_.begin(); it != unreadAtRecord_.end();) {
        if (unreadIn(scan, *it)) {
            ++it;
            continue;
        }
        record(scan, *it);
        it = unreadAtRecord_.erase(it);
    }
}

// `reachedNow`: the files the record did not reach are new to the game,
// and are judged from their first content once it stays for a check.
void HijackGuard::watch(Platform& platform, const Scan& scan, bool reachedNow) {
    for (const std::string& path : scan.tried) {
        if (files_.count(path)) continue;
        Watched watched;
        watched.stamp = platform.fileStamp(path);
        watched.settling = reachedNow && watched.stamp.has_value();
        files_[path] = watched;
    }
    listings_ = scan.listings;
}

// Files that changed at the last check and are as they were then, and
// files whose retry is due; notes every new change on the way (`quiet`
// turns false).
std::vector<std::string> HijackGuard::settledFiles(Platform& platform, bool& quiet) {
    std::vector<std::string> settled;
    for (auto& [path, watched] : files_) {
        const std::optional<FileStamp> now = platform.fileStamp(path);
        if (now != watched.stamp) {
            watched.stamp = now;
            watched.settling = now.has_value();
            quiet = false;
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

// A bind in config.cfg that a recorded script makes: the game wrote its
// copy at its exit. Never an alias: the game writes none there, and a
// server could hide one behind a script's.
bool HijackGuard::gamesCopyOfRecorded(const Finding& finding) const {
    const std::string bound = boundKeyOf(finding);
    return !bound.empty() && keepsPlayersBinds(finding.file) && !chainGoesOnInItsFile(finding) &&
           contains(recordedBinds_, bound);
}

std::vector<std::size_t> HijackGuard::newFindings(const Scan& scan, const std::vector<std::string>& settled,
                                                  bool quiet) {
    std::vector<std::size_t> found, hanging;
    std::map<Key, int> seen;
    for (std::size_t i = 0; i < scan.findings.size(); ++i) {
        const Finding& finding = scan.findings[i];
        if (!takenOutByGuard(finding)) continue;
        // The first occurrences of a known command are the known ones; a
        // second copy of it written since is new.
        const Key key{finding.path, finding.hit.content};
        const auto known = known_.find(key);
        if (++seen[key] <= (known == known_.end() ? 0 : known->second)) continue;
        if (gamesCopyOfRecorded(finding)) continue;
        const auto retry = retryAt_.find(finding.path);
        if (retry != retryAt_.end() && checks_ < retry->second) continue;
        if (contains(settled, finding.path)) {
            found.push_back(i);
            continue;
        }
        // New in a file that did not change: another file it hangs on did
        // (an alias it runs). Most often what that file gained is new there
        // too, and once it is out this one is harmless again (the player's
        // own bind of a key to the alias stays): judged after that, once
        // no file is being written.
        const auto watched = files_.find(finding.path);
        if (watched != files_.end() && !watched->second.settling) hanging.push_back(i);
    }
    if (hanging.empty()) return found;
    if (!found.empty() || !quiet) {
        rejudge_ = true;
        return found;
    }
    return hanging;
}

// The stamp kept for a file the guard wrote is that of its own bytes, read
// back: a write the game made after ours, even within the same second, is a
// change, judged at the next checks.
void HijackGuard::keepOwnStamp(Platform& platform, const Scan& scan, const std::vector<std::size_t>& found,
                               const std::string& path) {
    Watched& watched = files_[path];
    watched.stamp.reset();
    watched.settling = false;
    const Bytes* before = scannedContent(scan, path);
    if (!before) return;
    std::vector<Hit> hits;
    for (const std::size_t i : found)
        if (scan.findings[i].path == path) hits.push_back(scan.findings[i].hit);
    const std::optional<FileStamp> stamp = platform.fileStamp(path);
    const std::optional<Bytes> now = platform.readFile(path, kFileLimit);
    if (stamp && now && *now == withoutHits(*before, hits) && platform.fileStamp(path) == stamp) watched.stamp = stamp;
}

void HijackGuard::takeOut(Platform& platform, const Scan& scan, const std::vector<std::size_t>& found) {
    const CleaningOutcome outcome = cleanFindings(platform, scan, found, BackupKind::Automatic);
    if (outcome.removed() > 0) lastTaken_.clear();
    for (const FileOutcome& file : outcome.files) {
        failing_.erase(std::remove_if(failing_.begin(), failing_.end(),
                                      [&](const FileOutcome& f) { return f.path == file.path; }),
                       failing_.end());
        if (file.ok) {
            retryAt_.erase(file.path);
            for (const std::size_t i : found) {
                if (scan.findings[i].path != file.path) continue;
                lastTaken_.push_back(scan.findings[i]);
                addOnce(taken_, hijackOf(scan.findings[i], folder_));
            }
            keepOwnStamp(platform, scan, found, file.path);
        } else if (file.changed) {
            // Written again between the scan and the cleaning: no stamp, so
            // the next check sees a change and judges it once it settles.
            files_[file.path].stamp.reset();
            files_[file.path].settling = false;
        } else {
            retryAt_[file.path] = checks_ + kChecksBetweenRetries;
            failing_.push_back(file);
        }
    }
    intercepted_ = static_cast<int>(taken_.size());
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
    bool quiet = true;
    const std::vector<std::string> settled = settledFiles(platform, quiet);
    bool listed = false;
    for (const auto& [where, names] : listings_) listed = listed || platform.listFiles(where, "*") != names;
    quiet = quiet && !listed;
    if (settled.empty() && !listed && !(rejudge_ && quiet)) return std::nullopt;
    rejudge_ = false;

    Scan scan = scanGameFolder(platform, folder_);
    recordFirstReads(scan);
    // A new bind's copy in config.cfg goes with it.
    std::vector<std::size_t> found = withGamesCopies(scan, newFindings(scan, settled, quiet));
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
    }
    watch(platform, scan, true);
    return scan;
}

}  // namespace halvorn::health
