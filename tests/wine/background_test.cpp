// The worker thread and the file layer's answers to a refusal, against the
// real system calls: jobs run away from the calling thread and report back
// through its messages; a pending delete is done; a folder in a file's
// place is named; a replace that waited gives up when the file was written
// meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "win32/system/files.h"
#include "win32/system/refusals.h"
#include "win32/system/text.h"
#include "win32/system/worker.h"

namespace {

using halvorn::Bytes;
using halvorn::FileResult;
using halvorn::win32::narrow;
using halvorn::win32::widen;

std::string freshFolder(const std::string& name) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    std::string folder = narrow(temp);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    folder += "\\halvorn-background-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryW(widen(folder).c_str(), nullptr);
    return folder;
}

bool writeRaw(const std::string& path, const std::string& content) {
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
    CloseHandle(file);
    return ok && wrote == content.size();
}

std::string readRaw(const std::string& path) {
    const std::optional<Bytes> bytes = halvorn::win32::readWholeFile(path, 1 << 20);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<unreadable>");
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Takes this thread's messages until `done` or 10 s.
template <class Done>
bool pumpUntil(Done done) {
    const ULONGLONG until = GetTickCount64() + 10000;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

TEST(Worker, RunsJobsInOrderElsewhereAndTheirCompletionsHereWhenMessagesAreTaken) {
    halvorn::win32::Worker worker;
    const DWORD here = GetCurrentThreadId();
    std::vector<DWORD> jobThreads(3, 0), doneThreads(3, 0);
    std::vector<int> order;
    int applied = 0;
    worker.afterDone = [&] { ++applied; };
    for (int i = 0; i < 3; ++i) {
        worker.run([&, i] { jobThreads[i] = GetCurrentThreadId(); order.push_back(i); },
                   [&, i] { doneThreads[i] = GetCurrentThreadId(); order.push_back(10 + i); });
    }
    EXPECT_FALSE(worker.idle());
    ASSERT_TRUE(pumpUntil([&] { return worker.idle(); })) << "the completions never came";
    EXPECT_EQ(order.size(), 6u);
    std::vector<int> jobs, dones;
    for (int step : order) (step < 10 ? jobs : dones).push_back(step);
    EXPECT_EQ(jobs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dones, (std::vector<int>{10, 11, 12}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(jobThreads[i], here) << "job " << i << " ran on the calling thread";
        EXPECT_EQ(jobThreads[i], jobThreads[0]) << "one worker thread";
        EXPECT_EQ(doneThreads[i], here) << "completion " << i << " ran elsewhere";
    }
    EXPECT_EQ(applied, 3);
}

TEST(Worker, StoppingFinishesTheRunningJobAndDropsTheRest) {
    halvorn::win32::Worker worker;
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    volatile LONG finished = 0, laterRan = 0, donesCalled = 0;
    worker.run(
        [&] {
            SetEvent(started);
            Sleep(300);  // a file being written
            InterlockedExchange(&finished, 1);
        },
        [&] { InterlockedIncrement(&donesCalled); });
    worker.run([&] { InterlockedExchange(&laterRan, 1); }, [&] { InterlockedIncrement(&donesCalled); });
    ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    worker.stop();
    EXPECT_EQ(finished, 1) << "stop returned before the running job ended";
    EXPECT_EQ(laterRan, 0) << "a job not yet begun ran after all";
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(donesCalled, 0) << "nothing reports after the stop";
    EXPECT_TRUE(worker.idle());
    worker.run([&] { InterlockedExchange(&laterRan, 1); }, [] {});
    EXPECT_EQ(laterRan, 0) << "a stopped worker takes no more work";
    CloseHandle(started);
}

// Logoff or shutdown: the system ends the process soon after, so the wait
// for the running job is bounded, and nothing new starts.
TEST(Worker, TheSessionsEndWaitsABoundedTimeAndStartsNothing) {
    halvorn::win32::Worker worker;
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    volatile LONG finished = 0, laterRan = 0;
    worker.run(
        [&] {
            SetEvent(started);
            WaitForSingleObject(release, 10000);  // a replace held up past the wait
            InterlockedExchange(&finished, 1);
        },
        [] {});
    worker.run([&] { InterlockedExchange(&laterRan, 1); }, [] {});
    ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
    const ULONGLONG before = GetTickCount64();
    EXPECT_FALSE(worker.stopWithin(200)) << "the job is still running";
    printf("stopWithin(200) returned after %llu ms\n", GetTickCount64() - before);
    worker.run([&] { InterlockedExchange(&laterRan, 1); }, [] {});
    SetEvent(release);
    worker.stop();
    EXPECT_EQ(finished, 1) << "the last stop waits for the job left running";
    EXPECT_EQ(laterRan, 0) << "a job ran after the session's end";
    CloseHandle(started);
    CloseHandle(release);
}

TEST(DeleteRefusal, AFileAlreadyBeingDeletedCountsAsDeleted) {
    const std::string folder = freshFolder("pending");
    const std::string menu = folder + "\\GameMenu.res";
    ASSERT_TRUE(writeRaw(menu, "menu"));
    // The game has it open and lets others delete it: the delete goes
    // through, and the name stays until the game closes it.
    HANDLE game = CreateFileW(widen(menu).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    const FileResult first = halvorn::win32::deleteFileForcibly(menu, folder);
    EXPECT_TRUE(first.ok) << first.reason;
    // What the next tick meets. Windows refuses the open of the name as
    // access denied, with STATUS_DELETE_PENDING behind it; Wine 8 opens it
    // again (checked: the handle is valid), so here this shows only that
    // the second delete ends well. The decision on the status is tested
    // natively (DeleteRefusals in file_rules_test).
    const FileResult again = halvorn::win32::deleteFileForcibly(menu, folder);
    EXPECT_TRUE(again.ok) << "a pending delete read as a failure: " << again.code << " " << again.reason;
    CloseHandle(game);
    EXPECT_TRUE(namesIn(folder).empty());
    RemoveDirectoryW(widen(folder).c_str());
}

TEST(DeleteRefusal, AFolderInTheFilesPlaceIsNamedAsSuchAndKept) {
    const std::string folder = freshFolder("folder-in-place");
    const std::string menu = folder + "\\GameMenu.res";
    ASSERT_TRUE(CreateDirectoryW(widen(menu).c_str(), nullptr));
    const FileResult result = halvorn::win32::deleteFileForcibly(menu, folder);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, halvorn::file_error::folderInFilesPlace) << result.reason;
    EXPECT_FALSE(result.reason.empty());
    EXPECT_NE(GetFileAttributesW(widen(menu).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    RemoveDirectoryW(widen(menu).c_str());
    RemoveDirectoryW(widen(folder).c_str());
}

// The game: holds the file without delete sharing (so a rename over it is
// refused), writes it after `writeAfterMs` unless that is negative, and
// closes it after `closeAfterMs`.
struct Game {
    HANDLE file;
    int writeAfterMs;
    int closeAfterMs;
    std::string bytes;
};

DWORD WINAPI playGame(void* given) {
    Game& game = *static_cast<Game*>(given);
    int slept = 0;
    if (game.writeAfterMs >= 0) {
        Sleep(static_cast<DWORD>(game.writeAfterMs));
        slept = game.writeAfterMs;
        DWORD wrote = 0;
        SetFilePointer(game.file, 0, nullptr, FILE_BEGIN);
        WriteFile(game.file, game.bytes.data(), static_cast<DWORD>(game.bytes.size()), &wrote, nullptr);
        SetEndOfFile(game.file);
        FlushFileBuffers(game.file);
    }
    Sleep(static_cast<DWORD>(game.closeAfterMs - slept));
    CloseHandle(game.file);
    return 0;
}

struct WaitCase {
    const char* name;
    int writeAfterMs;  // negative: the game only reads
    bool replaced;
};

class ReplaceAfterAWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ReplaceAfterAWait, NeverPutsBackBytesOlderThanTheGamesLastWrite) {
    const WaitCase& c = GetParam();
    const std::string folder = freshFolder(std::string("wait-") + c.name);
    const std::string config = folder + "\\config.cfg";
    ASSERT_TRUE(writeRaw(config, "bind F1 \"connect 1.2.3.4\"\r\nname player\r\n"));
    Game game{CreateFileW(widen(config).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              c.writeAfterMs, 300, "name player\r\nsensitivity 3\r\n"};
    ASSERT_NE(game.file, INVALID_HANDLE_VALUE);
    HANDLE thread = CreateThread(nullptr, 0, playGame, &game, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const std::string cleaned = "name player\r\n";
    const FileResult result =
        halvorn::win32::replaceFileAtomically(config, Bytes(cleaned.begin(), cleaned.end()), folder);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (c.replaced) {
        EXPECT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(readRaw(config), cleaned);
    } else {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, halvorn::file_error::changedWhileWaiting) << result.reason;
        EXPECT_EQ(readRaw(config), game.bytes) << "the game's write was undone";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.cfg"}) << "no temporary file may stay";
    DeleteFileW(widen(config).c_str());
    RemoveDirectoryW(widen(folder).c_str());
}

const WaitCase kWaits[] = {
    {"GameOnlyReads", -1, true},
    {"GameWritesMeanwhile", 80, false},
};

INSTANTIATE_TEST_SUITE_P(Holds, ReplaceAfterAWait, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
