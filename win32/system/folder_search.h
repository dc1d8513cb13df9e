// What the search for a game folder asks of Windows: the known folders,
// running programs, shortcuts, drives and folders, on a thread of its own.
// Nothing here runs before the first paint, and what a search loads (the
// shell, COM and the shell's shortcut reader) it lets go when it ends.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/platform.h"

namespace halvorn::win32 {

// Answers on the search's own thread; starts COM on it when it first reads
// a shortcut and ends it with the search. Holds no state of the program's:
// the program may end while a search runs.
class SystemForSearch : public FolderSearchSystem {
public:
    SystemForSearch();
    ~SystemForSearch() override;
    SystemForSearch(const SystemForSearch&) = delete;
    SystemForSearch& operator=(const SystemForSearch&) = delete;

    SearchPlaces places() override;
    std::vector<std::string> runningPrograms(const std::vector<std::string>& names) override;
    std::vector<Shortcut> shortcutsIn(const std::string& folder, int depth) override;
    std::vector<Drive> drives() override;
    std::vector<std::string> listFolders(const std::string& folder) override;
    bool pathExists(const std::string& path) override;
    bool storable(const std::string& text) override;
    unsigned long elapsedMs() override;

private:
    bool startCom();
    std::string knownFolder(const GUID& id);
    void collectShortcuts(const std::string& folder, int depth, std::vector<Shortcut>& shortcuts);

    DWORD started_;
    // Loaded by the search for itself and let go after it, so that once it
    // is over the program holds no more than before.
    HMODULE ole32_ = nullptr;
    HMODULE shell32_ = nullptr;
    enum class Com { NotTried, Started, Unusable } com_ = Com::NotTried;
};

// Runs `search` with a SystemForSearch on a new thread with the system's
// critical-error boxes off, then posts `finished` to `notify` with a
// pointer to `task` in lParam. The program's end never waits for it.
struct SearchTask {
    std::function<void(FolderSearchSystem&)> search;
    std::function<void()> done;
};
bool startSearchThread(SearchTask* task, HWND notify, UINT finished);

}  // namespace halvorn::win32
