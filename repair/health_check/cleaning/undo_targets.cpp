#include "repair/health_check/cleaning/undo_targets.h"

#include "platform/folder_paths.h"
#include "repair/health_check/rules.h"

namespace halvorn::health {
namespace {

constexpr const char* kVirtualStorePrefix = "VirtualStore\\";
// Programs and what the game loads as one: a cleaning never writes them.
constexpr const char* kCodeEndings[] = {".exe", ".dll", ".asi", ".flt"};

std::vector<std::string> partsOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find('\\', start);
        parts.push_back(relative.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A name Windows takes as it stands: not empty, no dot folder, nothing that
// names a drive, a stream or a wildcard, and no trailing dot or blank, which
// Windows would drop and so name another file.
bool plainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string(":*?\"<>|/").find(c) != std::string::npos)
            return false;
    return true;
}

bool staysInside(const std::string& relative) {
    for (const std::string& part : partsOf(relative))
        if (!plainName(part)) return false;
    return true;
}

bool isCode(const std::string& relative) {
    for (const char* ending : kCodeEndings) {
        const std::string tail(ending);
        if (relative.size() >= tail.size() &&
            sameIgnoringAsciiCase(relative.substr(relative.size() - tail.size()), tail))
            return true;
    }
    return false;
}

// A rule's path names the file: the same folders, and the last part equal
// or matched by the rule's wildcard.
bool ruleNames(const std::string& pattern, const std::string& relative) {
    const std::vector<std::string> want = partsOf(pattern);
    const std::vector<std::string> have = partsOf(relative);
    if (want.size() != have.size()) return false;
    for (std::size_t i = 0; i + 1 < want.size(); ++i)
        if (!sameIgnoringAsciiCase(want[i], have[i])) return false;
    return matchesWildcard(have.back(), want.back());
}

bool namedByARule(const std::string& relative) {
    for (const Rule& rule : rules()) {
        // A module's presence is its finding: a cleaning never writes one.
        if (rule.format == FileFormat::Module) continue;
        for (const std::string& pattern : rule.files)
            if (ruleNames(pattern, relative)) return true;
    }
    return false;
}

}  // namespace

bool mayRestore(const std::string& relative, const std::vector<std::string>& reachedByExec) {
    if (!staysInside(relative) || isCode(relative)) return false;
    if (namedByARule(relative)) return true;
    for (const std::string& reached : reachedByExec)
        if (sameIgnoringAsciiCase(reached, relative)) return true;
    return false;
}

std::optional<std::string> restoreTarget(const BackupEntry& entry, const std::string& gameFolder,
                                         const VirtualStoreRoots& roots,
                                         const std::vector<std::string>& reachedByExec) {
    std::string folder = gameFolder;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    if (folder.empty()) return std::nullopt;
    const bool copy = isVirtualStoreEntry(entry.relative);
    const std::string relative = copy ? entry.relative.substr(std::string(kVirtualStorePrefix).size()) : entry.relative;
    if (!mayRestore(relative, reachedByExec)) return std::nullopt;
    const std::string inGame = folder + "\\" + relative;
    if (!copy) return inGame;
    return virtualStoreTwin(inGame, roots);
}

}  // namespace halvorn::health
