// While the interception runs, what a server writes into the game's files
// goes at the next check, not only the menu.
//
// Servers write their hijacks during a game: a connect line through the
// console, a bind the game then saves into config.cfg when it exits. The
// guard watches the files the health check reads by their size and write
// time, once a second. A file that changed is taken on once it has stayed
// unchanged for a whole check; it is then read again and every finding of a
// kind the list ticks by default that was not there before goes, as the
// player's own cleaning takes it: byte for byte, backed up first.
//
// "Not there before": a finding is known by its file and its command text,
// not its line, which moves when the game rewrites the file. The record is
// what the game runs when the interception starts, when the folder changes
// and after every cleaning or undo: it stays for the player to decide, and
// so does what an undo put back, until a server writes it again. A file the
// game did not run then (a script a new exec line reaches, a new hw\*.cfg)
// is judged from its first content; one that could not be read then is
// recorded when first read. A finding may hang on other files (an alias
// defined elsewhere): it is judged again when they change, after what they
// gained themselves is out.
//
// The game writes config.cfg whole at every exit, every bind it holds: a
// bind a recorded script makes comes back there each time and is left, or
// every exit would make a cleaning, a backup and a count.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "repair/health_check/health_check.h"

namespace halvorn::health {

// Checks between two tries of a file that could not be cleaned: a minute.
inline constexpr int kChecksBetweenRetries = 60;

// What the windows show of the guard, copied out of it after a check.
struct GuardReport {
    int intercepted = 0;                  // findings taken out since the interception started
    std::vector<FileOutcome> failing;     // files that could not be cleaned at their last try
    std::vector<Finding> lastTaken;       // what the newest automatic cleaning took out
};

class HijackGuard {
public:
    // Takes what `scan` found as the player's to decide, and watches the
    // files it read.
    void remember(Platform& platform, const Scan& scan);

    // Forgets everything: the interception stopped, or no folder is correct.
    void reset();

    // One check of `folder` (the game folder chosen now, correct). Scans
    // only when a watched file changed and then stayed as it was; returns
    // the scan when it made one, after whatever it took out.
    std::optional<Scan> check(Platform& platform, const std::string& folder);

    // Hijacks taken out since the interception started, each once however
    // often the game writes it back (one row of the list, one hijack).
    int intercepted() const { return intercepted_; }

    // Files whose hijacks could not be taken out at the last try, as shown
    // in the list, with the reason; empty when none failed.
    const std::vector<FileOutcome>& failing() const { return failing_; }

    // What the newest cleaning the guard made took out; cleared when the
    // player cleans or undoes (remember).
    const std::vector<Finding>& lastTaken() const { return lastTaken_; }

    GuardReport report() const { return {intercepted_, failing_, lastTaken_}; }

private:
    using Key = std::pair<std::string, std::string>;  // file's path, command as written
    struct Watched {
        std::optional<FileStamp> stamp;  // nothing while there is no file
        bool settling = false;           // changed at a check and not yet taken on
    };

    void record(const Scan& scan, const std::string& onlyUnder);
    void recordFirstReads(const Scan& scan);
    void watch(Platform& platform, const Scan& scan, bool reachedNow);
    std::vector<std::string> settledFiles(Platform& platform, bool& quiet);
    std::vector<std::size_t> newFindings(const Scan& scan, const std::vector<std::string>& settled, bool quiet);
    bool gamesCopyOfRecorded(const Finding& finding) const;
    bool stillAsSettled(Platform& platform, const std::string& path) const;
    void takeOut(Platform& platform, const Scan& scan, const std::vector<std::size_t>& found);
    void keepOwnStamp(Platform& platform, const Scan& scan, const std::vector<std::size_t>& found,
                      const std::string& path);

    std::string folder_;
    std::map<Key, int> known_;
    std::vector<std::string> recordedBinds_;   // boundKeyOf every bind the recorded scripts make
    std::vector<std::string> unreadAtRecord_;  // files and folders the record could not look into
    bool rejudge_ = false;                     // a finding waits for the files to be quiet
    std::vector<std::string> taken_;           // every hijack taken out, once
    std::map<std::string, Watched> files_;
    std::vector<std::pair<std::string, std::vector<std::string>>> listings_;
    std::map<std::string, int> retryAt_;  // path -> check count from which it may be tried again
    int checks_ = 0;
    int intercepted_ = 0;
    std::vector<FileOutcome> failing_;
    std::vector<Finding> lastTaken_;
};

// Whether the guard takes a finding out by itself: a kind the list ticks by
// default, cleanable, and not in the menu file the interception deletes.
bool takenOutByGuard(const Finding& finding);

}  // namespace halvorn::health
