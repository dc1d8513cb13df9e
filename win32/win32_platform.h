// The platform operations on Windows.
#pragma once

#include <windows.h>

#include "platform/platform.h"
#include "win32/skin/art.h"
#include "win32/system/worker.h"

namespace halvorn::win32 {

class Win32Platform : public Platform {
public:
    explicit Win32Platform(Art& art) : art_(art) {}

    // Owner of the picker, the message boxes and the usage window.
    void setMainWindow(HWND hwnd) { main_ = hwnd; }

    std::optional<std::string> pickFolder(const std::string& title, const std::string& startFolder) override;
    void showMessage(const std::string& title, const std::string& text) override;
    void showWarning(const std::string& title, const std::string& text) override;
    std::string programDirectory() override;
    std::optional<Bytes> readFile(const std::string& path, std::size_t limit) override;
    FileRead readFileWithReason(const std::string& path, std::size_t limit) override;
    FileResult deleteFile(const std::string& path, const std::string& within) override;
    FileResult replaceFile(const std::string& path, const Bytes& content, const std::string& within) override;
    FileResult createAdministratorsFolder(const std::string& folder, const std::string& within) override;
    std::optional<Bytes> readAdministratorsFile(const std::string& path, std::size_t limit) override;
    FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected,
                                      const Bytes& content, const std::string& within) override;

    FileResult createFolders(const std::string& folder, const std::string& base) override;
    bool fileExists(const std::string& path) override;
    VirtualStoreRoots virtualStoreRoots() override;
    bool pathExists(const std::string& path) override;
    std::optional<Bytes> textToBytes(const std::string& text) override;
    std::string bytesToText(const Bytes& bytes) override;
    void openUsageWindow() override;
    void openHealthWindow(Ui& window, const std::function<void(const std::string&)>& clicked) override;
    bool copyToClipboard(const std::string& text) override;

    std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern) override;
    FileListing listFilesWithReason(const std::string& folder, const std::string& pattern) override;
    std::vector<std::string> listFolders(const std::string& folder) override;
    std::optional<FileAttributes> fileAttributes(const std::string& path) override;
    FileResult setFileAttributes(const std::string& path, const FileAttributes& attributes) override;
    FileResult createNewFile(const std::string& path, const Bytes& content, const std::string& within) override;
    std::string localTimeStamp() override;
    FileResult removeEmptyFolder(const std::string& folder, const std::string& within) override;
    std::optional<FileStamp> fileStamp(const std::string& path) override;
    std::optional<Bytes> versionResource(const std::string& path) override;

    bool elevated() override;
    bool onlyAdministratorsCanWrite(const std::string& path) override;
    FileResult restrictToAdministrators(const std::string& path) override;
    void runInBackground(std::function<void()> job, std::function<void()> done) override;
    void waitUntil(const std::function<bool()>& finished) override;
    void searchOnOwnThread(std::function<void(FolderSearchSystem&)> search, std::function<void()> done) override;
    ~Win32Platform() override;

    // The main window's loop has ended: jobs not yet begun are dropped, the
    // running one is finished. Before the logic the jobs report to goes.
    void stopWork() { worker_.stop(); }

    // The session ends (logoff, shutdown) and the process with it: no job
    // starts any more, and the running one gets a few seconds to finish,
    // with a reason the system can show meanwhile.
    void endSession();

private:
    bool madeByThisRunUnderWine(const std::string& path);
    HWND owner() const;

    Art& art_;
    HWND main_ = nullptr;
    bool usageOpen_ = false;
    bool healthOpen_ = false;
    // Folders this run kept to administrators itself; only jobs (one at a
    // time, on the worker) make and ask them.
    struct RestrictedFolder {
        std::string path;
        unsigned long long identity;  // volume and file index: a folder put in its place differs
    };
    std::vector<RestrictedFolder> restrictedByThisRun_;
    // Asked once, on first use, on the windows' thread: before the first
    // job, so that the worker thread only ever reads it.
    std::optional<VirtualStoreRoots> roots_;
    Worker worker_;
    // Receives the searches' results on the windows' thread.
    HWND searchNotify_ = nullptr;
};

}  // namespace halvorn::win32
