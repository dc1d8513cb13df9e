#include "repair/health_check/cleaning/backup.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/folder_paths.h"
#include "repair/file_advice.h"
#include "repair/health_check/cleaning_texts.h"

namespace halvorn::health {
namespace {

constexpr const char* kLine = "\r\n";
constexpr const char* kHeading = "halvorn-backup 1";
const std::string kVirtualStorePrefix = "VirtualStore\\";
constexpr std::size_t kStampLength = 15;  // yyyyMMdd-HHmmss

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A backup folder's name in the order of time: the stamp, then the number
// of the folder within its second (1 for the plain stamp).
struct FolderKey {
    std::string stamp;
    unsigned number = 1;

    bool operator<(const FolderKey& other) const {
        return stamp != other.stamp ? stamp < other.stamp : number < other.number;
    }
    std::string name() const { return number == 1 ? stamp : stamp + "-" + std::to_string(number); }
};

bool isStamp(const std::string& text) {
    if (text.size() != kStampLength || text[8] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 8 && !isDigit(text[i])) return false;
    return true;
}

std::optional<FolderKey> keyOf(const std::string& name) {
    if (!isStamp(name.substr(0, kStampLength))) return std::nullopt;
    FolderKey key{name.substr(0, kStampLength)};
    if (name.size() == kStampLength) return key;
    // "-2" up to a few digits; anything else is a folder the program did not make.
    if (name[kStampLength] != '-' || name.size() < kStampLength + 2 || name.size() > kStampLength + 6)
        return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = kStampLength + 1; i < name.size(); ++i) {
        if (!isDigit(name[i])) return std::nullopt;
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    if (number < 2) return std::nullopt;
    key.number = number;
    return key;
}

struct KnownFolder {
    FolderKey key;
    std::string path;
};

// Every backup folder in every place, newest first.
std::vector<KnownFolder> knownFolders(Platform& platform) {
    std::vector<KnownFolder> known;
    for (const BackupPlace& place : backupPlaces(platform))
        for (const std::string& name : platform.listFolders(place.folder))
            if (const auto key = keyOf(name)) known.push_back({*key, place.folder + "\\" + name});
    // A handful of folders: an insertion sort is all it takes.
    for (std::size_t i = 1; i < known.size(); ++i)
        for (std::size_t j = i; j > 0 && known[j - 1].key < known[j].key; --j) std::swap(known[j - 1], known[j]);
    return known;
}

bool alreadyThere(const FileResult& result) {
    return result.code == win_error::fileExists || result.code == win_error::alreadyExists;
}

std::string attributeLetters(const FileAttributes& attributes) {
    std::string letters;
    if (attributes.readOnly) letters += 'R';
    if (attributes.hidden) letters += 'H';
    if (attributes.system) letters += 'S';
    return letters.empty() ? "-" : letters;
}

FileAttributes attributesFrom(const std::string& letters) {
    FileAttributes attributes;
    attributes.readOnly = letters.find('R') != std::string::npos;
    attributes.hidden = letters.find('H') != std::string::npos;
    attributes.system = letters.find('S') != std::string::npos;
    return attributes;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A path inside the backup folder must stay inside it, whatever the record
// was edited to say.
bool staysInside(const std::string& relative) {
    if (relative.empty() || relative[0] == '\\' || relative[0] == '/' || relative.find(':') != std::string::npos)
        return false;
    for (std::string part : split(relative, '\\'))
        for (const std::string& piece : split(part, '/'))
            if (piece.empty() || piece == "." || piece == "..") return false;
    return true;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The existing folder of the backup place that holds `folder`, below which
// every write into it is checked; the folder itself when none does.
std::string placeBaseOf(Platform& platform, const std::string& folder) {
    for (const BackupPlace& place : backupPlaces(platform))
        if (isWithinFolder(folder, place.folder)) return place.base;
    return folder;
}

const char* kindName(BackupKind kind) {
    switch (kind) {
        case BackupKind::Cleaning: return "cleaning";
        case BackupKind::Automatic: return "automatic";
        case BackupKind::BeforeUndo: break;
    }
    return "before-undo";
}

// Deletes every file below `folder`, then the folders, deepest first. What
// cannot go stays; the first failure is the result.
FileResult deleteTree(Platform& platform, const std::string& folder, const std::string& within) {
    FileResult result;
    for (const std::string& sub : platform.listFolders(folder)) {
        const FileResult inner = deleteTree(platform, folder + "\\" + sub, within);
        if (result.ok) result = inner;
    }
    for (const std::string& name : platform.listFiles(folder, "*")) {
        const FileResult deleted = platform.deleteFile(folder + "\\" + name, within);
        if (result.ok) result = deleted;
    }
    const FileResult removed = platform.removeEmptyFolder(folder, within);
    return result.ok ? removed : result;
}

}  // namespace

std::string recordText(const BackupRecord& record) {
    std::string text = kHeading;
    text += kLine;
    text += "kind\t";
    text += kindName(record.kind);
    text += kLine;
    for (const BackupEntry& entry : record.entries) {
        text += "file\t";
        text += attributeLetters(entry.attributes);
        text += '\t';
        text += entry.relative;
        text += '\t';
        text += entry.original;
        text += kLine;
    }
    if (!record.of.empty()) {
        text += "of\t";
        text += record.of;
        text += kLine;
    }
    return text;
}

std::optional<BackupRecord> parseRecord(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lines.empty() || lines[0] != kHeading) return std::nullopt;
    BackupRecord record;
    bool kindKnown = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = split(lines[i], '\t');
        if (fields.size() == 2 && fields[0] == "kind") {
            kindKnown = false;
            for (const BackupKind kind : {BackupKind::Cleaning, BackupKind::Automatic, BackupKind::BeforeUndo})
                if (fields[1] == kindName(kind)) record.kind = kind, kindKnown = true;
        } else if (fields.size() == 2 && fields[0] == "of") {
            record.of = fields[1];
        } else if (fields.size() == 4 && fields[0] == "file" && staysInside(fields[2]) && !fields[3].empty()) {
            record.entries.push_back({attributesFrom(fields[1]), fields[2], fields[3]});
        }
    }
    if (!kindKnown) return std::nullopt;
    return record;
}

std::vector<BackupPlace> backupPlaces(Platform& platform) {
    std::vector<BackupPlace> places;
    const std::string program = platform.programDirectory();
    if (!program.empty()) places.push_back({program + "\\备份", program});
    const std::string local = platform.virtualStoreRoots().localAppData;
    if (!local.empty()) places.push_back({local + "\\Halvorn\\备份", local});
    return places;
}

BackupFolder::BackupFolder(Platform& platform, std::string path, std::string base, BackupKind kind)
    : platform_(&platform), path_(std::move(path)), base_(std::move(base)) {
    record_.kind = kind;
}

std::optional<BackupFolder> BackupFolder::create(Platform& platform, BackupKind kind, FileResult& why) {
    // Newer than every folder there is, even when the clock went back (the
    // end of summer time), so that the newest folder is always the last one.
    FolderKey key{platform.localTimeStamp()};
    if (!isStamp(key.stamp)) key.stamp = "00000000-000000";
    const std::vector<KnownFolder> known = knownFolders(platform);
    if (!known.empty() && !(known.front().key < key)) key = {known.front().key.stamp, known.front().key.number + 1};

    why = FileResult::failure(text::noBackupFolder);
    BackupRecord empty;
    empty.kind = kind;
    const Bytes record = bytesOf(recordText(empty));
    for (const BackupPlace& place : backupPlaces(platform)) {
        // The record made as a new file claims the folder: a second program
        // in the same second finds it there and moves on to the next name.
        for (FolderKey name = key; name.number < key.number + 20; ++name.number) {
            const std::string folder = place.folder + "\\" + name.name();
            // An elevated undo trusts only a folder no ordinary program could
            // have written (undo.cpp): an elevated run's own backups are made
            // the administrators' own in the same call that makes them, so
            // nothing can be put in before.
            if (platform.elevated()) {
                why = platform.createFolders(place.folder, place.base);
                if (why.ok) why = platform.createAdministratorsFolder(folder, place.base);
                if (!why.ok && alreadyThere(why)) continue;  // another program's in this second
            } else {
                why = platform.createFolders(folder, place.base);
            }
            if (!why.ok) break;
            why = platform.createNewFile(folder + "\\" + kRecordName, record, place.base);
            if (why.ok) return BackupFolder(platform, folder, place.base, kind);
            if (!alreadyThere(why)) break;
        }
    }
    return std::nullopt;
}

FileResult BackupFolder::store(const std::string& relative, const Bytes& content) {
    const std::string copy = path_ + "\\" + relative;
    FileResult result = platform_->createFolders(parentFolder(copy), path_);
    if (!result.ok) return result;
    result = platform_->createNewFile(copy, content, base_);
    if (!result.ok) return result;
    ++stored_;
    const std::optional<Bytes> readBack = platform_->readFile(copy, kFileLimit);
    if (!readBack || *readBack != content) return FileResult::failure(text::backupMismatch);
    return FileResult::success();
}

FileResult BackupFolder::add(const BackupEntry& entry) {
    record_.entries.push_back(entry);
    return writeRecord();
}

FileResult BackupFolder::remove(const BackupEntry& entry) {
    auto& entries = record_.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const BackupEntry& e) { return e.original == entry.original; }),
                  entries.end());
    return writeRecord();
}

FileResult BackupFolder::writeRecord() {
    return platform_->replaceFile(path_ + "\\" + kRecordName, bytesOf(recordText(record_)), base_);
}

std::optional<BackupRecord> recordIn(Platform& platform, const std::string& folder) {
    const std::optional<Bytes> bytes = platform.readFile(folder + "\\" + kRecordName, kFileLimit);
    if (!bytes) return std::nullopt;
    return parseRecord(std::string(bytes->begin(), bytes->end()));
}

FileResult BackupFolder::discard() {
    std::string within = parentFolder(path_);
    return deleteTree(*platform_, path_, within);
}

namespace {

std::string withoutTrailingSeparators(std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

// The game folder an entry was saved from; empty for a VirtualStore copy,
// whose game folder its path does not tell.
std::string gameFolderOf(const BackupEntry& entry) {
    if (isVirtualStoreEntry(entry.relative)) return std::string();
    const std::string tail = "\\" + entry.relative;
    if (entry.original.size() <= tail.size()) return std::string();
    const std::size_t at = entry.original.size() - tail.size();
    if (!sameIgnoringAsciiCase(entry.original.substr(at), tail)) return std::string();
    return entry.original.substr(0, at);
}

// Whether the cleaning changed a file of `gameFolder` or of its
// VirtualStore twin.
bool cleanedIn(const BackupRecord& record, const std::string& gameFolder, const VirtualStoreRoots& roots) {
    const std::string folder = withoutTrailingSeparators(gameFolder);
    if (folder.empty()) return false;
    for (const BackupEntry& entry : record.entries) {
        if (!isVirtualStoreEntry(entry.relative)) {
            if (sameIgnoringAsciiCase(gameFolderOf(entry), folder)) return true;
            continue;
        }
        const std::string inGame = folder + "\\" + entry.relative.substr(kVirtualStorePrefix.size());
        const std::optional<std::string> twin = virtualStoreTwin(inGame, roots);
        if (twin && sameIgnoringAsciiCase(*twin, entry.original)) return true;
    }
    return false;
}

std::string whenOf(const std::string& name) {
    // yyyyMMdd-HHmmss
    return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " + name.substr(9, 2) + ":" +
           name.substr(11, 2) + ":" + name.substr(13, 2);
}

// The lines of the lists of undone cleanings of every place, split at tabs.
std::vector<std::vector<std::string>> undoNotes(Platform& platform) {
    std::vector<std::vector<std::string>> notes;
    for (const BackupPlace& place : backupPlaces(platform)) {
        const std::optional<Bytes> bytes = platform.readFile(place.folder + "\\" + kUndoneListName, kFileLimit);
        if (!bytes) continue;
        for (std::string line : split(std::string(bytes->begin(), bytes->end()), '\n')) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) notes.push_back(split(line, '\t'));
        }
    }
    return notes;
}

// The cleanings named undone in those lists.
std::vector<std::string> undoneListed(Platform& platform) {
    std::vector<std::string> listed;
    for (const std::vector<std::string>& fields : undoNotes(platform))
        if (fields.size() == 2 && fields[0] == "undone") listed.push_back(fields[1]);
    return listed;
}

bool named(const std::vector<std::string>& list, const std::string& folder) {
    for (const std::string& item : list)
        if (sameIgnoringAsciiCase(item, folder)) return true;
    return false;
}

// Cleanings not yet undone, newest first, with their records.
std::vector<LastCleaning> openCleanings(Platform& platform) {
    std::vector<LastCleaning> open;
    const std::vector<std::string> listed = undoneListed(platform);
    for (const KnownFolder& folder : knownFolders(platform)) {
        std::optional<BackupRecord> record = recordIn(platform, folder.path);
        if (!record || record->kind == BackupKind::BeforeUndo || record->entries.empty()) continue;
        if (platform.fileExists(folder.path + "\\" + kUndoneName) || named(listed, folder.path)) continue;
        open.push_back(LastCleaning{folder.path, std::move(*record), whenOf(folder.key.stamp)});
    }
    return open;
}

}  // namespace

std::optional<LastCleaning> lastCleaning(Platform& platform, const std::string& gameFolder) {
    const VirtualStoreRoots roots = platform.virtualStoreRoots();
    for (LastCleaning& cleaning : openCleanings(platform))
        if (cleanedIn(cleaning.record, gameFolder, roots)) return std::move(cleaning);
    return std::nullopt;
}

std::vector<std::string> otherCleanedFolders(Platform& platform, const std::string& gameFolder) {
    const VirtualStoreRoots roots = platform.virtualStoreRoots();
    std::vector<std::string> others;
    for (const LastCleaning& cleaning : openCleanings(platform)) {
        if (cleanedIn(cleaning.record, gameFolder, roots)) continue;
        for (const BackupEntry& entry : cleaning.record.entries) {
            const std::string folder = gameFolderOf(entry);
            if (!folder.empty() && !named(others, folder)) others.push_back(folder);
        }
    }
    return others;
}

bool isUndone(Platform& platform, const std::string& folder) {
    return platform.fileExists(folder + "\\" + kUndoneName) || named(undoneListed(platform), folder);
}

void pruneAutomaticBackups(Platform& platform) {
    const std::vector<KnownFolder> known = knownFolders(platform);
    std::vector<std::pair<std::string, BackupRecord>> records;
    for (const KnownFolder& folder : known)
        if (std::optional<BackupRecord> record = recordIn(platform, folder.path))
            records.emplace_back(folder.path, std::move(*record));
    std::vector<std::string> incomplete;
    for (const std::vector<std::string>& fields : undoNotes(platform))
        if (fields.size() == 2 && fields[0] == "undo-incomplete") incomplete.push_back(fields[1]);
    std::size_t automatic = 0;
    for (const auto& [folder, record] : records) {
        if (record.kind != BackupKind::Automatic || ++automatic <= kAutomaticBackupsKept) continue;
        // Half undone: what is left of it can still be put back.
        if (named(incomplete, folder) && !isUndone(platform, folder)) continue;
        deleteTree(platform, folder, parentFolder(folder));
        for (const auto& [other, belonging] : records)
            if (belonging.kind == BackupKind::BeforeUndo && sameIgnoringAsciiCase(belonging.of, folder))
                deleteTree(platform, other, parentFolder(other));
    }
}

FileResult noteUndoIncomplete(Platform& platform, const std::string& folder) {
    return addUndoNote(platform, {"undo-incomplete", folder});
}

FileResult markUndone(Platform& platform, const std::string& cleaningFolder, const std::string& beforeUndoFolder) {
    std::string note = "undone\r\nbefore-undo\t";
    note += beforeUndoFolder;
    note += kLine;
    FileResult result =
        platform.createNewFile(cleaningFolder + "\\" + kUndoneName, bytesOf(note), placeBaseOf(platform, cleaningFolder));
    if (result.ok || alreadyThere(result)) return FileResult::success();
    // The folder cannot be written by this run: the list of undone cleanings.
    const FileResult listed = addUndoNote(platform, {"undone", cleaningFolder});
    return listed.ok ? listed : result;
}

FileResult addUndoNote(Platform& platform, const std::vector<std::string>& fields) {
    FileResult result = FileResult::failure(text::noBackupFolder);
    // The list of the first place that can be written, read back and extended.
    for (const BackupPlace& place : backupPlaces(platform)) {
        const std::string list = place.folder + "\\" + kUndoneListName;
        std::string text;
        if (const std::optional<Bytes> bytes = platform.readFile(list, kFileLimit))
            text.assign(bytes->begin(), bytes->end());
        else if (platform.fileExists(list))
            continue;  // there but unreadable: rewriting it would lose what it holds
        if (!text.empty() && text.back() != '\n') text += kLine;
        for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
        text += kLine;
        result = platform.createFolders(place.folder, place.base);
        if (result.ok) result = platform.replaceFile(list, bytesOf(text), place.base);
        if (result.ok) return result;
    }
    return result;
}

std::vector<PutBackPlace> placesPutBack(Platform& platform) {
    std::vector<PutBackPlace> places;
    for (const std::vector<std::string>& fields : undoNotes(platform)) {
        if (fields.size() != 4 || fields[0] != "put-back") continue;
        char* end = nullptr;
        const unsigned long index = std::strtoul(fields[3].c_str(), &end, 10);
        if (fields[3].empty() || *end != '\0') continue;
        places.push_back({fields[1], fields[2], index});
    }
    return places;
}

FileResult notePutBack(Platform& platform, const PutBackPlace& place) {
    return addUndoNote(platform, {"put-back", place.cleaning, place.relative, std::to_string(place.index)});
}

bool PutBackPlace::sameAs(const PutBackPlace& other) const {
    return sameIgnoringAsciiCase(cleaning, other.cleaning) && relative == other.relative && index == other.index;
}

std::vector<LastCleaning> automaticCleanings(Platform& platform, const std::string& gameFolder) {
    const VirtualStoreRoots roots = platform.virtualStoreRoots();
    std::vector<LastCleaning> found;
    for (LastCleaning& cleaning : openCleanings(platform))
        if (cleaning.record.kind == BackupKind::Automatic && cleanedIn(cleaning.record, gameFolder, roots))
            found.push_back(std::move(cleaning));
    return found;
}

std::string afterCleaning(const std::string& relative) { return std::string("清理后\\") + relative; }

bool isVirtualStoreEntry(const std::string& relative) {
    return relative.size() > kVirtualStorePrefix.size() &&
           sameIgnoringAsciiCase(relative.substr(0, kVirtualStorePrefix.size()), kVirtualStorePrefix);
}

std::string shownName(const std::string& relative) {
    if (isVirtualStoreEntry(relative)) return relative.substr(kVirtualStorePrefix.size()) + text::virtualStoreMark;
    return relative;
}

std::string relativeInBackup(const std::string& file, bool virtualStoreCopy) {
    return virtualStoreCopy ? kVirtualStorePrefix + file : file;
}

}  // namespace halvorn::health
