// The program's file operations on the real system behind the platform
// interface, without windows: for tests and benchmarks of the core's file
// work under Wine. The program's folder is whatever the caller says.
#pragma once

#include "platform/platform.h"
#include "win32/system/files.h"
#include "win32/system/folder_search.h"
#include "win32/system/known_folders.h"
#include "win32/system/security.h"
#include "win32/system/text.h"
#include "win32/system/version_resource.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::testing {

class FilesOnlyPlatform : public Platform {
public:
    explicit FilesOnlyPlatform(std::string programFolder) : program_(std::move(programFolder)) {}
    std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return std::nullopt; }
    void showMessage(const std::string&, const std::string&) override {}
    void showWarning(const std::string&, const std::string&) override {}
    std::string programDirectory() override { return program_; }
    std::optional<Bytes> readFile(const std::string& path, std::size_t limit) override {
        return win32::readWholeFile(path, limit);
    }
    FileRead readFileWithReason(const std::string& path, std::size_t limit) override {
        return win32::readWholeFileWithReason(path, limit);
    }
    FileResult deleteFile(const std::string& path, const std::string& within) override {
        return win32::deleteFileForcibly(path, within);
    }
    FileResult replaceFile(const std::string& path, const Bytes& content, const std::string& within) override {
        return win32::replaceFileAtomically(path, content, within);
    }
    FileResult createAdministratorsFolder(const std::string& folder, const std::string& within) override {
        return win32::createAdministratorsFolder(folder, within);
    }
    std::optional<Bytes> readAdministratorsFile(const std::string& path, std::size_t limit) override {
        return win32::readAdministratorsFile(path, limit);
    }
    FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected,
                                      const Bytes& content, const std::string& within) override {
        return win32::replaceFileIfUnchanged(path, expected, content, within);
    }
    FileResult createFolders(const std::string& folder, const std::string& base) override {
        return win32::createFoldersWithin(folder, base);
    }
    bool fileExists(const std::string& path) override { return win32::fileExistsWide(path); }
    // Asked once, as the program's platform does: the known folders do not
    // move while a process runs, and each ask costs the system a lookup.
    VirtualStoreRoots virtualStoreRoots() override {
        if (!roots_) roots_ = win32::virtualStoreRoots();
        return *roots_;
    }
    bool pathExists(const std::string& path) override { return win32::pathExistsAnsi(path); }
    std::optional<Bytes> textToBytes(const std::string& text) override { return win32::utf8ToAnsi(text); }
    std::string bytesToText(const Bytes& bytes) override { return win32::ansiToUtf8(bytes); }
    void openUsageWindow() override {}
    void openHealthWindow(halvorn::Ui&, const std::function<void(const std::string&)>&) override {}
    bool copyToClipboard(const std::string&) override { return false; }
    std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) override {
        return win32::listFilesMatching(folder, pattern);
    }
    FileListing listFilesWithReason(const std::string& folder, const std::string& pattern) override {
        return win32::listFilesMatchingWithReason(folder, pattern);
    }
    // At once, on the caller's thread: these tests look at the result.
    void searchOnOwnThread(std::function<void(FolderSearchSystem&)> search, std::function<void()> done) override {
        {
            win32::SystemForSearch system;
            search(system);
        }
        done();
    }
    std::vector<std::string> listFolders(const std::string& folder) override { return win32::listSubfolders(folder); }
    std::optional<FileAttributes> fileAttributes(const std::string& path) override {
        return win32::fileAttributesOf(path);
    }
    FileResult setFileAttributes(const std::string& path, const FileAttributes& attributes) override {
        return win32::setFileAttributesOf(path, attributes);
    }
    FileResult createNewFile(const std::string& path, const Bytes& content, const std::string& within) override {
        return win32::createNewFileWith(path, content, within);
    }
    std::string localTimeStamp() override { return win32::localTimeStamp(); }
    FileResult removeEmptyFolder(const std::string& folder, const std::string& within) override {
        return win32::removeEmptyFolderWithin(folder, within);
    }
    std::optional<FileStamp> fileStamp(const std::string& path) override { return win32::fileStampOf(path); }
    std::optional<Bytes> versionResource(const std::string& path) override { return win32::versionResourceOf(path); }

    // Whether the run counts as elevated is the test's to say; who may
    // write an item is the system's answer.
    bool elevated() override { return elevated_; }
    bool onlyAdministratorsCanWrite(const std::string& path) override {
        return win32::onlyAdministratorsCanWriteItem(path);
    }
    FileResult restrictToAdministrators(const std::string& path) override {
        return win32::restrictFolderToAdministrators(path);
    }
    bool elevated_ = false;
    // These tests ask for the file layer's results, not for a window that
    // keeps answering: the work is done where it is asked for.
    void runInBackground(std::function<void()> job, std::function<void()> done) override {
        job();
        done();
    }
    void waitUntil(const std::function<bool()>&) override {}

private:
    std::string program_;
    std::optional<VirtualStoreRoots> roots_;
};

}  // namespace halvorn::testing
