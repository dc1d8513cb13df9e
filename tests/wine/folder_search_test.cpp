// The search for a game folder against the real system under Wine: a
// running cstrike.exe is found by its process, a game at a drive's top by
// the drive, in that order; and what the search costs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gamedir/finding/folder_search.h"
#include "platform/folder_paths.h"
#include "win32/system/folder_search.h"
#include "win32/system/text.h"

namespace halvorn {
namespace {

using win32::narrow;
using win32::widen;

std::string environment(const char* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(widen(name).c_str(), value, 32768);
    return length > 0 && length < 32768 ? narrow(value) : std::string();
}

std::string ownFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return parentFolder(narrow(path));
}

bool makeFile(const std::string& path) {
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool makeFolders(const std::string& folder) {
    std::string made;
    for (std::size_t at = 0; at != std::string::npos;) {
        at = folder.find('\\', at + 1);
        made = folder.substr(0, at);
        CreateDirectoryW(widen(made).c_str(), nullptr);
    }
    return GetFileAttributesW(widen(folder).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The real system with one drive and nothing running: what one drive's
// folders cost.
class OneDrive : public win32::SystemForSearch {
public:
    explicit OneDrive(std::string root) : root_(std::move(root)) {}
    SearchPlaces places() override { return {}; }
    std::vector<std::string> runningPrograms(const std::vector<std::string>&) override { return {}; }
    std::vector<Drive> drives() override { return {{root_, Drive::Kind::Fixed}}; }

private:
    std::string root_;
};

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TEST(FolderSearch, FindsTheRunningGameFirstThenTheGameAtADrivesTop) {
    const std::string scratch = environment("HALVORN_TEST_DIR");
    const std::string drive = environment("HALVORN_SUBST_DRIVE");  // shows the scratch folder
    if (scratch.empty() || drive.empty()) GTEST_SKIP() << "needs run-under-wine.sh's scratch folder as drive s:";

    // A game at the top of a drive the system lists: Wine's Z: is the Linux
    // root, and everything else of this run lies deeper in it than the
    // search goes (the scratch folder is Z:\tmp\halvorn-wine.*\work).
    const std::string top = "Z:\\halvorn-find-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(makeFolders(top));
    ASSERT_TRUE(makeFile(top + "\\cstrike.exe"));
    struct Remover {
        std::string top;
        ~Remover() {
            DeleteFileW(widen(top + "\\cstrike.exe").c_str());
            RemoveDirectoryW(widen(top).c_str());
        }
    } remover{top};

    // A few hundred top folders on the scratch drive, one game among them,
    // for the search's cost; and one three levels down, further than it goes.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(makeFolders(scratch + "\\top-" + std::to_string(1000 + i)));
    ASSERT_TRUE(makeFile(scratch + "\\top-1150\\cstrike.exe"));
    ASSERT_TRUE(makeFolders(scratch + "\\top-1001\\deeper\\CS"));
    ASSERT_TRUE(makeFile(scratch + "\\top-1001\\deeper\\CS\\cstrike.exe"));

    // A process named cstrike.exe, from a folder nothing else finds.
    const std::string running = scratch + "\\run\\a\\b";
    ASSERT_TRUE(makeFolders(running));
    ASSERT_TRUE(CopyFileW(widen(ownFolder() + "\\hold_file.exe").c_str(), widen(running + "\\cstrike.exe").c_str(),
                          FALSE));
    ASSERT_TRUE(makeFile(running + "\\held.txt"));
    std::wstring commandLine = L"cstrike.exe \"" + widen(running + "\\held.txt") + L"\" 60000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(widen(running + "\\cstrike.exe").c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    struct Ender {
        HANDLE process;
        ~Ender() {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    } ender{process.hProcess};

    std::vector<std::string> programs;
    for (int wait = 0; wait < 100 && programs.empty(); ++wait) {
        win32::SystemForSearch system;
        programs = system.runningPrograms({"cstrike.exe", "hl.exe"});
        if (programs.empty()) Sleep(50);
    }
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_TRUE(sameIgnoringAsciiCase(programs[0], running + "\\cstrike.exe")) << programs[0];

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    std::vector<std::string> found;
    {
        win32::SystemForSearch system;
        found = finding::findGameFolders(system);
    }
    const double whole = millisecondsSince(start);
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(sameIgnoringAsciiCase(found[0], running)) << found[0];
    EXPECT_EQ(found, (std::vector<std::string>{found[0], top})) << "the running game's folder, then the drive's";
    EXPECT_LT(whole, 2000.0 + 1000.0) << "the search stops at two seconds, and the call under way ends";

    QueryPerformanceCounter(&start);
    OneDrive one(drive + "\\");
    const std::vector<std::string> onDrive = finding::findGameFolders(one);
    const double driveOnly = millisecondsSince(start);
    EXPECT_EQ(onDrive, std::vector<std::string>{drive + "\\top-1150"});
    std::printf("game folder search: a drive with 300 top folders %.1f ms; the whole search as the program runs it "
                "(processes, shortcuts, own folders, every drive) %.1f ms, %zu found\n",
                driveOnly, whole, found.size());
}

}  // namespace
}  // namespace halvorn
