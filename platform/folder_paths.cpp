#include "platform/folder_paths.h"

namespace halvorn {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string withoutTrailingSeparators(std::string path) {
    while (!path.empty() && isSeparator(path.back())) path.pop_back();
    return path;
}

// "X:\" and nothing shorter: a drive-relative "X:name", a UNC share or a
// \\?\ path never has a copy.
bool startsWithDriveRoot(const std::string& path) {
    const char letter = foldAscii(path.empty() ? '\0' : path[0]);
    return path.size() >= 3 && letter >= 'a' && letter <= 'z' && path[1] == ':' && isSeparator(path[2]);
}

// "." and ".." would let the copy's path climb out of the VirtualStore.
bool hasDotComponent(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        const std::string component = path.substr(start, end - start);
        if (component == "." || component == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

bool isWithinFolder(const std::string& path, const std::string& folder) {
    const std::string root = withoutTrailingSeparators(folder);
    if (root.empty() || path.size() < root.size()) return false;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const char a = path[i];
        const char b = root[i];
        if (isSeparator(a) && isSeparator(b)) continue;
        if (foldAscii(a) != foldAscii(b)) return false;
    }
    // The folder's last component must end where the path's does.
    return path.size() == root.size() || isSeparator(path[root.size()]);
}

std::optional<std::string> virtualStoreTwin(const std::string& path, const VirtualStoreRoots& roots) {
    const std::string store = withoutTrailingSeparators(roots.localAppData);
    if (store.empty() || !startsWithDriveRoot(path) || hasDotComponent(path)) return std::nullopt;
    for (const std::string& folder : roots.protectedFolders) {
        if (!startsWithDriveRoot(folder) || !isWithinFolder(path, folder)) continue;
        return store + "\\VirtualStore" + path.substr(2);
    }
    return std::nullopt;
}

bool matchesWildcard(const std::string& name, const std::string& pattern) {
    // Greedy with one point to fall back to: the last '*' seen absorbs one
    // more character whenever the rest fails. Linear in practice, never
    // exponential.
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            // One character, which in UTF-8 may be several bytes.
            ++p;
            ++n;
            while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
        } else if (p < pattern.size() && foldAscii(pattern[p]) == foldAscii(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string parentFolder(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string programInsideTemporary(const std::string& program, const std::string& temporary, LongForm longForm) {
    if (program.empty() || temporary.empty()) return std::string();
    const std::string programLong = longForm(program);
    return isWithinFolder(programLong, longForm(temporary)) ? programLong : std::string();
}

}  // namespace halvorn
