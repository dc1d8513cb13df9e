#include "platform/file_rules.h"

#include "platform/folder_paths.h"

namespace halvorn::file_rules {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

bool isDriveAbsolute(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
    const wchar_t letter = path[0];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool allHex(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

wchar_t foldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool sameFolded(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

constexpr const char kTemporaryMark[] = ".halvorn-";
constexpr const char kTemporaryEnd[] = ".tmp";

}  // namespace

std::wstring systemPathForm(const std::wstring& fullPath) {
    if (startsWith(fullPath, L"\\\\?\\") || startsWith(fullPath, L"\\\\.\\")) return fullPath;
    if (fullPath.size() < kLongPathFrom) return fullPath;
    if (isDriveAbsolute(fullPath)) return L"\\\\?\\" + fullPath;
    // \\server\share\...: the share keeps its two names after UNC.
    if (startsWith(fullPath, L"\\\\") && fullPath.size() > 2 && fullPath[2] != L'\\')
        return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return fullPath;
}

std::vector<std::string> itemsBelow(const std::string& path, const std::string& within) {
    std::string root = within;
    while (!root.empty() && isSeparator(root.back())) root.pop_back();
    if (root.empty() || path.size() <= root.size() || !isWithinFolder(path, root)) return {path};
    std::vector<std::string> items;
    std::size_t at = root.size();
    while (at < path.size()) {
        std::size_t end = at + 1;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        // Doubled separators (a chosen folder that ends in one) name no item.
        if (end > at + 1) items.push_back(path.substr(0, end));
        at = end;
    }
    if (items.empty() || items.back() != path) items.push_back(path);
    return items;
}

std::optional<std::string> tailBelow(const std::string& path, const std::string& within) {
    std::string root = within;
    while (!root.empty() && isSeparator(root.back())) root.pop_back();
    if (root.empty() || path.size() <= root.size() + 1 || !isWithinFolder(path, root)) return std::nullopt;
    return path.substr(root.size() + 1);
}

std::wstring ordinaryFinalPath(const std::wstring& finalPath) {
    if (startsWith(finalPath, L"\\\\?\\UNC\\")) return L"\\\\" + finalPath.substr(8);
    if (startsWith(finalPath, L"\\\\?\\") && isDriveAbsolute(finalPath.substr(4))) return finalPath.substr(4);
    return finalPath;
}

bool isFinalPathOf(const std::wstring& opened, const std::wstring& folder, const std::wstring& tail) {
    std::wstring root = ordinaryFinalPath(folder);
    while (!root.empty() && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
    if (root.empty() || tail.empty()) return false;
    // Only backslashes and real names: a final path never holds a slash, a
    // doubled separator or a dot folder, so a tail with one names something
    // the operation did not mean.
    std::size_t start = 0;
    while (start <= tail.size()) {
        std::size_t end = tail.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = tail.size();
        const std::wstring part = tail.substr(start, end - start);
        if (part.empty() || part == L"." || part == L".." || (end < tail.size() && tail[end] == L'/')) return false;
        start = end + 1;
    }
    return sameFolded(ordinaryFinalPath(opened), root + L"\\" + tail);
}

unsigned long heldFolderRefusal(unsigned long openError) {
    return openError == 2 /* file not found */ || openError == 3 /* path not found */ ? 0 : openError;
}

bool mayBeBriefLock(unsigned long error) {
    return error == 5 /* access denied */ || error == 32 /* sharing violation */ || error == 33 /* lock violation */;
}

unsigned lockRetryPauseMs(int tries, unsigned elapsedMs) {
    if (tries < 1 || elapsedMs >= kLockPatienceMs) return 0;
    // 25, 50, 100, 200 ms ...: the first lock an antivirus takes on a new
    // file is the shortest and the most common.
    unsigned pause = 25;
    for (int i = 1; i < tries && pause < kLockPatienceMs; ++i) pause *= 2;
    const unsigned left = kLockPatienceMs - elapsedMs;
    return pause < left ? pause : left;
}

DeleteVerdict judgeDeleteRefusal(unsigned long error, unsigned long ntStatus, unsigned long attributes) {
    if (error == 5 && ntStatus == kStatusDeletePending) return DeleteVerdict::AlreadyGoing;
    if (attributes != kNoAttributes && (attributes & kDirectoryAttribute) != 0) return DeleteVerdict::FolderInPlace;
    if (error == 32 || error == 33) return DeleteVerdict::TryAgain;
    return DeleteVerdict::Refused;
}

bool changedBetween(const FileLook& before, const FileLook& now) {
    if (before.exists != now.exists) return true;
    if (!before.exists) return false;
    if (before.size != now.size || before.lastWrite != now.lastWrite) return true;
    return before.content && now.content && *before.content != *now.content;
}

unsigned long refusalCause(unsigned long operationError, unsigned long probeError) {
    const bool held = probeError == 32 || probeError == 33;
    if (operationError == 5 && held) return 32;
    return operationError;
}

std::string temporaryName(const std::string& targetName, const std::vector<unsigned char>& random) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : random) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return targetName + kTemporaryMark + hex + kTemporaryEnd;
}

bool isLeftoverTemporary(const std::string& name, const std::string& targetName) {
    const std::size_t markLength = sizeof(kTemporaryMark) - 1;
    const std::size_t endLength = sizeof(kTemporaryEnd) - 1;
    if (targetName.empty() || name.size() <= targetName.size() + markLength + endLength) return false;
    if (!sameIgnoringAsciiCase(name.substr(0, targetName.size()), targetName)) return false;
    if (!sameIgnoringAsciiCase(name.substr(targetName.size(), markLength), kTemporaryMark)) return false;
    if (!sameIgnoringAsciiCase(name.substr(name.size() - endLength), kTemporaryEnd)) return false;
    const std::string numbers =
        name.substr(targetName.size() + markLength, name.size() - targetName.size() - markLength - endLength);
    if (numbers.size() == 2 * kTemporaryRandomBytes && allHex(numbers)) return true;
    const std::size_t dash = numbers.find('-');
    return dash != std::string::npos && allDigits(numbers.substr(0, dash)) && allDigits(numbers.substr(dash + 1));
}

}  // namespace halvorn::file_rules
