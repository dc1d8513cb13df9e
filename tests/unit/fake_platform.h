// An in-memory stand-in for the system: files in a map, scripted answers
// from the folder picker, and a record of every message box.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/ui.h"
#include "platform/folder_paths.h"
#include "platform/platform.h"

namespace halvorn::testing {

struct Message {
    std::string title, text;
    bool warning = false;
};

// It is also the system the search for a game folder asks: running programs,
// shortcuts and drives as the test sets them, folders and files from the
// same maps as everything else.
class FakePlatform : public Platform, public FolderSearchSystem {
public:
    std::map<std::string, Bytes> files;
    std::vector<std::string> folders;           // folders that exist, for pathExists
    std::deque<std::optional<std::string>> pickerAnswers;
    std::vector<std::string> pickerTitles;
    std::vector<std::string> pickerStarts;      // the start folder of every picker shown
    std::vector<Message> messages;
    std::vector<std::string> pathsAsked;        // every pathExists argument
    std::vector<std::string> deletesTried;
    std::map<std::string, FileResult> failingWrites;
    std::map<std::string, FileResult> failingDeletes;
    // Files that exist but cannot be read (held, refused), and folders that
    // cannot be listed, with the system's answer.
    std::map<std::string, FileResult> failingReads;
    std::map<std::string, FileResult> failingListings;
    std::vector<std::string> foldersCreated;    // every createFolders call, folder then base
    std::map<std::string, std::string> withins; // the last `within` each deleted or written path came with
    VirtualStoreRoots roots;
    std::string programDir = "C:\\Tools\\Halvorn";
    std::string unstorable = "\xF0";            // lead byte no ANSI code page holds
    int usageWindowsOpened = 0;
    // What the player does in the health window while it is open: given its
    // state and the function a button press calls.
    std::function<void(Ui&, const std::function<void(const std::string&)>&)> inHealthWindow;
    int healthWindowsOpened = 0;
    std::vector<std::string> clipboard;         // every text put there
    bool clipboardBusy = false;
    std::map<std::string, FileAttributes> attributes;  // files without an entry are normal
    // Folders under which nothing can be created or replaced (access denied).
    std::vector<std::string> readOnlyFolders;
    // New files whose bytes the disk garbles: what is read back differs.
    std::vector<std::string> garblingCreates;
    std::string localTime = "20261213-101500";          // the virtual clock's reading
    bool runsElevated = false;
    // Folders whose every item only administrators may write, but for the
    // items in `othersMayWrite`; everything else ordinary programs may.
    std::vector<std::string> administratorsOnly;
    std::vector<std::string> othersMayWrite;
    std::vector<std::string> trustAsked;                 // every onlyAdministratorsCanWrite argument
    // Every change and every read of a file, in order: "read P", "create P",
    // "replace P", "attributes P", "delete P".
    std::vector<std::string> log;

    static Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
    static std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

    std::optional<std::string> pickFolder(const std::string& title, const std::string& startFolder) override {
        pickerTitles.push_back(title);
        pickerStarts.push_back(startFolder);
        if (pickerAnswers.empty()) return std::nullopt;
        auto answer = pickerAnswers.front();
        pickerAnswers.pop_front();
        return answer;
    }
    void showMessage(const std::string& title, const std::string& text) override {
        messages.push_back({title, text, false});
    }
    void showWarning(const std::string& title, const std::string& text) override {
        messages.push_back({title, text, true});
    }
    std::string programDirectory() override { return programDir; }
    std::optional<Bytes> readFile(const std::string& path, std::size_t limit) override {
        log.push_back("read " + path);
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > limit || failingReads.count(path)) return std::nullopt;
        return it->second;
    }
    FileRead readFileWithReason(const std::string& path, std::size_t limit) override {
        log.push_back("read " + path);
        FileRead read;
        auto it = files.find(path);
        if (it == files.end()) return read;
        if (failingReads.count(path)) {
            read.outcome = FileRead::Outcome::Failed;
            read.failure = failingReads[path];
        } else if (it->second.size() > limit) {
            read.outcome = FileRead::Outcome::TooLarge;
        } else {
            read.outcome = FileRead::Outcome::Read;
            read.content = it->second;
        }
        return read;
    }
    FileResult deleteFile(const std::string& path, const std::string& within) override {
        deletesTried.push_back(path);
        withins[path] = within;
        if (failingDeletes.count(path)) return failingDeletes[path];
        log.push_back("delete " + path);
        files.erase(path);
        attributes.erase(path);
        return FileResult::success();
    }
    // Called with the path of every replace once it has read and compared
    // the file, just before its rename: the moment another program's write
    // must not be lost in. A test writes `files` here as the game would.
    std::function<void(const std::string&)> beforeRename;

    FileResult replaceFile(const std::string& path, const Bytes& content, const std::string& within) override {
        withins[path] = within;
        if (failingWrites.count(path)) return failingWrites[path];
        if (underReadOnlyFolder(path)) return denied();
        if (beforeRename) beforeRename(path);
        log.push_back("replace " + path);
        files[path] = content;
        attributes.erase(path);
        return FileResult::success();
    }
    // As the real one: the bytes compared, then a write let in where the
    // file is set aside, which then stands.
    FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected,
                                      const Bytes& content, const std::string& within) override {
        withins[path] = within;
        if (failingWrites.count(path)) return failingWrites[path];
        if (underReadOnlyFolder(path)) return denied();
        auto holds = [&] {
            const auto it = files.find(path);
            return expected ? it != files.end() && it->second == *expected : it == files.end();
        };
        const FileResult changed = FileResult::failure("读取之后文件又被其他程序改写过", file_error::changedSinceRead);
        if (!holds()) return changed;
        const std::optional<Bytes> was = files.count(path) ? std::optional<Bytes>(files[path]) : std::nullopt;
        files.erase(path);  // set aside: the name is free for the game
        if (beforeRename) beforeRename(path);
        if (files.count(path)) return changed;
        log.push_back("replace " + path);
        files[path] = content;
        attributes.erase(path);
        return FileResult::success();
    }
    FileResult createFolders(const std::string& folder, const std::string& base) override {
        foldersCreated.push_back(folder);
        foldersCreated.push_back(base);
        if (!isWithinFolder(folder, base)) return FileResult::failure("文件名、目录名或卷标语法不正确。", 123);
        if (underReadOnlyFolder(folder) && !folderExists(folder)) return denied();
        for (std::string f = folder; f.size() > base.size(); f = parentFolder(f))
            if (!folderExists(f)) folders.push_back(f);
        return FileResult::success();
    }
    bool fileExists(const std::string& path) override { return files.count(path) > 0; }
    VirtualStoreRoots virtualStoreRoots() override { return roots; }
    bool pathExists(const std::string& path) override {
        pathsAsked.push_back(path);
        if (files.count(path)) return true;
        for (const auto& f : folders)
            if (f == path) return true;
        return false;
    }
    std::optional<Bytes> textToBytes(const std::string& text) override {
        if (text.find(unstorable) != std::string::npos) return std::nullopt;
        return bytes(text);
    }
    std::string bytesToText(const Bytes& b) override {
        std::string s;
        for (unsigned char c : b) s += c ? std::string(1, char(c)) : std::string("\xEF\xBF\xBD");
        return s;
    }
    void openUsageWindow() override { ++usageWindowsOpened; }
    void openHealthWindow(Ui& window, const std::function<void(const std::string&)>& clicked) override {
        ++healthWindowsOpened;
        if (inHealthWindow) inHealthWindow(window, clicked);
    }
    bool copyToClipboard(const std::string& text) override {
        if (clipboardBusy) return false;
        clipboard.push_back(text);
        return true;
    }

    std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) override {
        std::vector<std::string> names;
        for (const auto& [path, content] : files) {
            const std::string name = path.substr(path.find_last_of('\\') + 1);
            if (sameIgnoringAsciiCase(parentFolder(path), folder) && matchesWildcard(name, pattern))
                names.push_back(name);
        }
        return names;  // the map keeps them sorted
    }
    FileListing listFilesWithReason(const std::string& folder, const std::string& pattern) override {
        FileListing listing;
        auto failing = failingListings.find(folder);
        if (failing != failingListings.end()) listing.result = failing->second;
        else listing.names = listFiles(folder, pattern);
        return listing;
    }
    std::vector<std::string> listFolders(const std::string& folder) override {
        std::vector<std::string> names;
        // Every made folder and every folder that holds a file counts, and
        // so does each folder above them.
        // A drive's root keeps its backslash: "D:\\".
        const std::size_t start = folder.size() + (!folder.empty() && folder.back() == '\\' ? 0 : 1);
        auto note = [&](const std::string& path, bool isFile) {
            if (!isWithinFolder(path, folder) || path.size() <= start) return;
            const std::string rest = path.substr(start);
            const std::size_t separator = rest.find('\\');
            if (isFile && separator == std::string::npos) return;
            names.push_back(rest.substr(0, separator));
        };
        for (const auto& [path, content] : files) note(path, true);
        for (const auto& f : folders) note(f, false);
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }
    std::optional<FileAttributes> fileAttributes(const std::string& path) override {
        if (!files.count(path)) return std::nullopt;
        auto it = attributes.find(path);
        return it == attributes.end() ? FileAttributes{} : it->second;
    }
    FileResult setFileAttributes(const std::string& path, const FileAttributes& given) override {
        if (!files.count(path)) return FileResult::failure("系统找不到指定的文件。", 2);
        if (failingWrites.count(path)) return failingWrites[path];
        if (attributes[path].reparsePoint) return denied();
        log.push_back("attributes " + path);
        FileAttributes& now = attributes[path];
        now.readOnly = given.readOnly;
        now.hidden = given.hidden;
        now.system = given.system;
        return FileResult::success();
    }
    FileResult createNewFile(const std::string& path, const Bytes& content, const std::string& within) override {
        withins[path] = within;
        if (files.count(path) || folderExists(path)) return FileResult::failure("文件已存在。", 80);
        if (underReadOnlyFolder(path)) return denied();
        if (!folderExists(parentFolder(path))) return FileResult::failure("系统找不到指定的路径。", 3);
        log.push_back("create " + path);
        files[path] = content;
        if (std::find(garblingCreates.begin(), garblingCreates.end(), path) != garblingCreates.end())
            files[path].push_back('!');
        return FileResult::success();
    }
    std::string localTimeStamp() override { return localTime; }
    FileResult removeEmptyFolder(const std::string& folder, const std::string& within) override {
        if (!isWithinFolder(folder, within)) return FileResult::failure("文件名、目录名或卷标语法不正确。", 123);
        for (const auto& [path, content] : files)
            if (isWithinFolder(path, folder) && path.size() > folder.size())
                return FileResult::failure("目录不是空的。", 145);
        log.push_back("remove folder " + folder);
        folders.erase(std::remove_if(folders.begin(), folders.end(),
                                     [&](const std::string& f) { return isWithinFolder(f, folder); }),
                      folders.end());
        return FileResult::success();
    }
    // Every write changes a file's time; here its bytes stand in for it.
    std::optional<FileStamp> fileStamp(const std::string& path) override {
        log.push_back("stamp " + path);
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return FileStamp{it->second.size(), std::hash<std::string>{}(str(it->second))};
    }
    // The version resources of program files, by path.
    std::map<std::string, Bytes> versionResources;
    std::optional<Bytes> versionResource(const std::string& path) override {
        log.push_back("version " + path);
        auto it = versionResources.find(path);
        if (it == versionResources.end() || !files.count(path)) return std::nullopt;
        return it->second;
    }
    bool elevated() override { return runsElevated; }
    FileResult restrictToAdministrators(const std::string& path) override {
        log.push_back("restrict " + path);
        administratorsOnly.push_back(path);
        return FileResult::success();
    }
    FileResult createAdministratorsFolder(const std::string& folder, const std::string& within) override {
        if (!isWithinFolder(folder, within)) return FileResult::failure("文件名、目录名或卷标语法不正确。", 123);
        if (folderExists(folder) || files.count(folder)) return FileResult::failure("当文件已存在时，无法创建该文件。", 183);
        if (underReadOnlyFolder(folder)) return denied();
        log.push_back("create restricted " + folder);
        folders.push_back(folder);
        administratorsOnly.push_back(folder);
        return FileResult::success();
    }
    std::optional<Bytes> readAdministratorsFile(const std::string& path, std::size_t limit) override {
        log.push_back("read trusted " + path);
        if (!onlyAdministratorsCanWrite(path)) return std::nullopt;
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > limit || failingReads.count(path)) return std::nullopt;
        return it->second;
    }
    bool onlyAdministratorsCanWrite(const std::string& path) override {
        trustAsked.push_back(path);
        for (const auto& item : othersMayWrite)
            if (sameIgnoringAsciiCase(item, path)) return false;
        for (const auto& folder : administratorsOnly)
            if (isWithinFolder(path, folder)) return true;
        return false;
    }

    // Jobs run at once, inside runInBackground, unless a test holds them
    // to look at the windows while the work is under way: then they wait
    // here until runNextJob.
    bool holdJobs = false;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> heldJobs;
    int jobsStarted = 0;

    void runInBackground(std::function<void()> job, std::function<void()> done) override {
        ++jobsStarted;
        if (!holdJobs) {
            job();
            done();
            return;
        }
        heldJobs.emplace_back(std::move(job), std::move(done));
    }
    void waitUntil(const std::function<bool()>& finished) override {
        while (!finished() && runNextJob()) {
        }
    }
    // Runs the oldest held job and its completion; false when none waits.
    bool runNextJob() {
        if (heldJobs.empty()) return false;
        auto next = std::move(heldJobs.front());
        heldJobs.pop_front();
        next.first();
        next.second();
        return true;
    }
    void runHeldJobs() {
        while (runNextJob()) {
        }
    }

    // The search for a game folder: what the system shows it, and its time.
    std::vector<std::string> running;                       // program paths of running processes
    std::map<std::string, std::vector<Shortcut>> shortcuts; // by the folder asked, whatever the depth
    std::vector<Drive> driveList;
    SearchPlaces searchPlaces;
    unsigned long searchTime = 0;      // elapsedMs: what each call to it returns...
    unsigned long searchTimeStep = 0;  // ...before this is added
    std::vector<std::string> shortcutFoldersAsked;
    bool holdSearches = false;
    std::deque<std::pair<std::function<void(FolderSearchSystem&)>, std::function<void()>>> heldSearches;
    int searchesStarted = 0;

    std::vector<std::string> runningPrograms(const std::vector<std::string>& names) override {
        std::vector<std::string> paths;
        for (const std::string& path : running)
            for (const std::string& name : names)
                if (sameIgnoringAsciiCase(path.substr(path.find_last_of('\\') + 1), name)) paths.push_back(path);
        return paths;
    }
    std::vector<Shortcut> shortcutsIn(const std::string& folder, int) override {
        shortcutFoldersAsked.push_back(folder);
        auto it = shortcuts.find(folder);
        return it == shortcuts.end() ? std::vector<Shortcut>{} : it->second;
    }
    std::vector<Drive> drives() override { return driveList; }
    bool storable(const std::string& text) override { return textToBytes(text).has_value(); }
    unsigned long elapsedMs() override {
        const unsigned long now = searchTime;
        searchTime += searchTimeStep;
        return now;
    }
    SearchPlaces places() override { return searchPlaces; }
    void searchOnOwnThread(std::function<void(FolderSearchSystem&)> search, std::function<void()> done) override {
        ++searchesStarted;
        if (holdSearches) {
            heldSearches.emplace_back(std::move(search), std::move(done));
            return;
        }
        search(*this);
        done();
    }
    void finishHeldSearches() {
        while (!heldSearches.empty()) {
            auto next = std::move(heldSearches.front());
            heldSearches.pop_front();
            next.first(*this);
            next.second();
        }
    }

    // A folder exists when it was made, or holds a file, or is a drive.
    bool folderExists(const std::string& folder) const {
        if (folder.size() <= 2) return true;
        for (const auto& f : folders)
            if (sameIgnoringAsciiCase(f, folder)) return true;
        for (const auto& [path, content] : files)
            if (isWithinFolder(path, folder) && path.size() > folder.size()) return true;
        return false;
    }

private:
    static FileResult denied() { return FileResult::failure("拒绝访问。", 5); }
    bool underReadOnlyFolder(const std::string& path) const {
        for (const auto& f : readOnlyFolders)
            if (isWithinFolder(path, f)) return true;
        return false;
    }
};

}  // namespace halvorn::testing
