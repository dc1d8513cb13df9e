// An in-memory stand-in for the system: files in a map, scripted answers
// from the folder picker, and a record of every message box.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/ui.h"
#include "platform/platform.h"

namespace halvorn::testing {

struct Message {
    std::string title, text;
    bool warning = false;
};

class FakePlatform : public Platform {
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
    std::vector<std::string> foldersCreated;    // every createFolders call, folder then base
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
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > limit) return std::nullopt;
        return it->second;
    }
    FileResult deleteFile(const std::string& path) override {
        deletesTried.push_back(path);
        if (failingDeletes.count(path)) return failingDeletes[path];
        files.erase(path);
        return FileResult::success();
    }
    FileResult replaceFile(const std::string& path, const Bytes& content) override {
        if (failingWrites.count(path)) return failingWrites[path];
        files[path] = content;
        return FileResult::success();
    }
    FileResult createFolders(const std::string& folder, const std::string& base) override {
        foldersCreated.push_back(folder);
        foldersCreated.push_back(base);
        folders.push_back(folder);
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
};

}  // namespace halvorn::testing
