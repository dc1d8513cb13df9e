// The Windows file and text layer against the real system calls, under Wine
// with the Chinese ANSI code page. run-under-wine.sh prepares the world:
// HALVORN_TEST_DIR is a fresh scratch folder, HALVORN_EXE_DIR the folder of
// this program as Windows sees it, HALVORN_DISKFULL_DRIVE a tiny drive for
// the disk-full case (or HALVORN_DISKFULL_UNAVAILABLE says why there is none).
#include "win32/system/files.h"
#include "win32/system/known_folders.h"
#include "win32/system/security.h"
#include "win32/system/text.h"
#include "win32/system/version_resource.h"
#include "repair/health_check/parsing/version_resource.h"
#include "repair/health_check/health_check.h"
#include "files_only_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using halvorn::Bytes;
using halvorn::FileResult;
using halvorn::win32::ansiToUtf8;
using halvorn::win32::createFoldersWithin;
using halvorn::win32::fileExistsWide;
using halvorn::win32::deleteFileForcibly;
using halvorn::win32::narrow;
using halvorn::win32::pathExistsAnsi;
using halvorn::win32::programDirectory;
using halvorn::win32::readWholeFile;
using halvorn::win32::replaceFileAtomically;
using halvorn::win32::systemPath;
using halvorn::win32::systemErrorText;
using halvorn::win32::utf8ToAnsi;
using halvorn::win32::widen;
using halvorn::FileAttributes;
using halvorn::win32::createNewFileWith;
using halvorn::win32::fileAttributesOf;
using halvorn::win32::listFilesMatching;
using halvorn::win32::listSubfolders;
using halvorn::win32::localTimeStamp;
using halvorn::win32::setFileAttributesOf;

constexpr DWORD kStubborn = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr ULONGLONG kProcessDeadlineMs = 30000;

// ---------------------------------------------------------------------------
// Helpers that talk to the system directly, so a fault in the code under
// test cannot hide itself in the checks.

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic filler: the same size and seed always give the same bytes, so a test can write one
// copy and rebuild the expected copy on its own. Distinct seeds, such as 11 and 29 below, make old
// and new contents differ from the first byte on.
Bytes patternBytes(std::size_t size, unsigned seed) {
    Bytes out(size);
    unsigned state = seed;
    for (auto& byte : out) {
        // The multiply-and-add on an unsigned value wraps modulo 2^32. The byte comes from bits 16
        // to 23 because, with this odd multiplier and odd increment, the lowest bit by itself just
        // alternates between 0 and 1.
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return out;
}

// Reads a variable through the wide API so a Chinese path in it survives. An unset variable and
// one set to an empty value both come back as an empty string, which callers treat as absent.
std::string environment(const char* name) {
    const std::wstring wideName = widen(name);
    // Asked with no buffer, the call returns the size needed including the terminating NUL, or 0
    // when the variable is unset.
    const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) return std::string();
    std::wstring value(needed, L'\0');
    // On success the count excludes the NUL, so the resize below drops the terminator the first
    // call made room for.
    const DWORD got = GetEnvironmentVariableW(wideName.c_str(), &value[0], needed);
    value.resize(got);
    return narrow(value);
}

std::string ownExecutable() {
    // 32768 wide characters hold even a long-form path. The returned count excludes the terminator
    // and becomes the string's length.
    std::wstring buffer(32768, L'\0');
    const DWORD got = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    buffer.resize(got);
    return narrow(buffer);
}

// Keeps everything before the last backslash: for C:\t\x.exe it gives C:\t. With no backslash,
// find_last_of gives npos and substr returns the whole string.
std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// Goes straight to GetFileAttributesW with a plainly widened path rather than through systemPath,
// so the check does not rely on the layer under test. INVALID_FILE_ATTRIBUTES means missing or
// unreachable.
DWORD attributesOf(const std::string& path) { return GetFileAttributesW(widen(path).c_str()); }

// True for folders as well as files.
bool exists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool writeRaw(const std::string& path, const Bytes& content) {
    // CREATE_ALWAYS truncates an existing file or creates a new one, sharing nothing while it
    // writes. Windows refuses to open an existing hidden or system file this way with normal
    // attributes, so tests write first and give attributes afterwards.
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    // Empty content skips WriteFile and leaves a zero-byte file. A short write counts as failure,
    // and so does any WriteFile error.
    const BOOL ok = content.empty() ||
                    (WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr) &&
                     wrote == content.size());
    CloseHandle(file);
    return ok != FALSE;
}

std::optional<Bytes> readRaw(const std::string& path) {
    // Shares read, write and delete, so it can look at a file while hold_file.exe or the code
    // under test has it open. It gives nothing when the file cannot be opened or a read fails part
    // way.
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    Bytes content;
    unsigned char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    // ReadFile succeeds with got 0 at end of file, which ends the loop with ok still true. A
    // failing call ends it with ok false, and the partial content is dropped.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
        content.insert(content.end(), buffer, buffer + got);
    }
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return content;
}

// Gives every entry name, files and folders alike and hidden ones too, as a sorted set so
// comparisons ignore listing order. A missing folder gives an empty set, the same as an empty
// folder.
std::set<std::string> listFolder(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAW found;
    // The pattern folder\* matches every entry. Windows returns . and .. among them, and the loop
    // skips those two.
    HANDLE search = FindFirstFileW(widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.insert(narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The scratch folder this run owns; a private one under %TEMP% when the
// program is started by hand.
const std::string& scratchRoot() {
    // A function-local static, computed once on the first call, so every test of the run shares
    // one root.
    static const std::string root = [] {
        // Empty when the program was started by hand; it then makes its own folder.
        std::string folder = environment("HALVORN_TEST_DIR");
        if (folder.empty()) {
            wchar_t temp[MAX_PATH + 1];
            // GetTempPathW's result ends in a backslash, so the name is appended directly. The
            // process id keeps two hand-started runs apart.
            const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
            folder = narrow(std::wstring(temp, length)) + "halvorn-platform-tests-" +
                     std::to_string(GetCurrentProcessId());
            // The result is not checked here. If the folder cannot be made, every makeFolder under
            // it fails and each test stops at its own assertion.
            CreateDirectoryW(widen(folder).c_str(), nullptr);
        }
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        return folder;
    }();
    return root;
}

// A new empty folder for one test, under `parent` (the scratch folder by
// default). Empty on failure, which the caller asserts against.
std::string makeFolder(const std::string& name, const std::string& parent = scratchRoot()) {
    // Joined with one backslash; for the default parent, scratchRoot's trimming makes that
    // correct.
    const std::string folder = parent + "\\" + name;
    // CreateDirectoryW refuses a folder that already exists, so a name can be made only once under
    // a parent. Two tests using one name would make the second stop at its assertion.
    if (!CreateDirectoryW(widen(folder).c_str(), nullptr)) return std::string();
    return folder;
}

::testing::AssertionResult sameBytes(const std::optional<Bytes>& actual, const Bytes& expected) {
    // Tells a file that could not be read apart from one with the wrong bytes.
    if (!actual) return ::testing::AssertionFailure() << "the file is missing or unreadable";
    if (*actual == expected) return ::testing::AssertionSuccess();
    // Reports sizes and the first differing index instead of the bytes, which can run to
    // megabytes. Actual abcX against expected abcd gives byte 3; when one is a prefix of the
    // other, the index is the shorter length.
    std::size_t at = 0;
    while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "holds " << actual->size() << " bytes, expected "
                                         << expected.size() << "; first difference at byte " << at;
}

::testing::AssertionResult reasonIsOneOf(const FileResult& result, const std::vector<DWORD>& codes) {
    // A success never passes, because the helper checks an expected failure.
    if (result.ok) return ::testing::AssertionFailure() << "the operation succeeded";
    std::string allowed;
    for (const DWORD code : codes) {
        // Passes only when both the exact system text and the number match the same allowed code,
        // so a right code with different reason text still fails. The loop also gathers the
        // allowed texts for the failure message.
        if (result.reason == systemErrorText(code) && result.code == code) return ::testing::AssertionSuccess();
        allowed += " [" + systemErrorText(code) + "]";
    }
    return ::testing::AssertionFailure() << "reason [" << result.reason << "] code " << result.code
                                         << ", expected one of" << allowed;
}

// Sets attributes from inside Wine: as root, a Linux chmod would not make
// the file read-only for Wine's purposes.
::testing::AssertionResult giveAttributes(const std::string& path, DWORD attributes) {
    // Zero means the case keeps the attributes writeRaw left, so nothing is set.
    if (attributes == 0) return ::testing::AssertionSuccess();
    if (!SetFileAttributesW(widen(path).c_str(), attributes)) {
        return ::testing::AssertionFailure() << "SetFileAttributesW failed with " << GetLastError();
    }
    const DWORD now = attributesOf(path);
    // Only the requested bits must be present; others, such as archive, may be set as well.
    if (now == INVALID_FILE_ATTRIBUTES || (now & attributes) != attributes) {
        return ::testing::AssertionFailure() << "the file system did not keep attributes " << attributes
                                             << " (has " << now << "), so the case would prove nothing";
    }
    return ::testing::AssertionSuccess();
}

// Polls until `done` or the deadline; `done` may wait a little itself.
bool pollUntil(ULONGLONG deadlineMs, const std::function<bool()>& done) {
    // GetTickCount64 does not wrap in practice, so the end is a plain sum.
    const ULONGLONG end = GetTickCount64() + deadlineMs;
    // There is no pause here: the loop spins as fast as done() returns. A caller that should not
    // occupy a core waits inside done(), as HeldFile does with its 10 ms wait on the process.
    while (!done()) {
        if (GetTickCount64() >= end) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// hold_file.exe, started in the same prefix so its share mode counts.

class HeldFile {
public:
    // Held until release(), or for `milliseconds` at most when given.
    explicit HeldFile(const std::string& path, int milliseconds = -1) {
        // Inheritable, so the child can receive its ends of the pipes as its standard handles.
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE childOutput = nullptr;
        HANDLE childInput = nullptr;
        // CreatePipe gives the read end first, then the write end. The first pipe is the helper's
        // stdout and stderr, read through output_. The second is its stdin, written to only by
        // closing input_.
        if (!CreatePipe(&output_, &childOutput, &inheritable, 0) ||
            !CreatePipe(&childInput, &input_, &inheritable, 0)) {
            problem_ = "CreatePipe failed with " + std::to_string(GetLastError());
            return;
        }
        // Our own ends must not be inherited. If the helper held a copy of input_, closing ours
        // would never end its stdin, and release() could not let it go.
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);

        // hold_file.exe is looked for in the same folder as this executable.
        const std::wstring program = widen(folderOf(ownExecutable()) + "\\hold_file.exe");
        // Both paths are quoted, so spaces and Chinese names stay one argument each. The optional
        // third argument is the hold time in milliseconds.
        std::wstring commandLine = L"\"" + program + L"\" \"" + widen(path) + L"\"";
        if (milliseconds >= 0) commandLine += L" " + widen(std::to_string(milliseconds));
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childOutput;
        PROCESS_INFORMATION started = {};
        // Handle inheritance is on; without it the child could not use the standard handles given
        // in startup.
        const BOOL ok = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
        // Read before the CloseHandle calls, which may change the last error.
        const DWORD error = GetLastError();
        // The parent drops its copies of the child's ends. Once the helper exits, the output pipe
        // then breaks and PeekNamedPipe fails, which the poll takes as an answer.
        CloseHandle(childOutput);
        CloseHandle(childInput);
        if (!ok) {
            problem_ = "could not start hold_file.exe: error " + std::to_string(error);
            return;
        }
        // Only the process handle is needed, for waiting and for the exit code.
        CloseHandle(started.hThread);
        process_ = started.hProcess;

        std::string said;
        // The lambda returns true to stop polling: on a full line, on a broken pipe, or once the
        // helper has exited with nothing left unread.
        const bool answered = pollUntil(kProcessDeadlineMs, [&] {
            DWORD available = 0;
            // A failing peek means the pipe is gone. said keeps whatever arrived, and the checks
            // after the poll decide what it means.
            if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) return true;
            if (available > 0) {
                char buffer[256];
                DWORD got = 0;
                // Reads at most 256 bytes at a time and keeps polling until a newline arrives, so
                // a first line split over several writes is still gathered whole.
                if (!ReadFile(output_, buffer, sizeof buffer, &got, nullptr)) return true;
                said.append(buffer, got);
                return said.find('\n') != std::string::npos;
            }
            // Doubles as the pause between polls, and ends it early if the
            // helper is gone.
            return WaitForSingleObject(process_, 10) == WAIT_OBJECT_0 &&
                   PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) && available == 0;
        });
        // rfind at position 0 is a starts-with test: the first output must begin with held. An
        // answered poll with other text is reported in the helper's own words. No answer within
        // the deadline gets its own message.
        if (said.rfind("held", 0) == 0) {
            held_ = true;
        } else if (!answered) {
            problem_ = "hold_file.exe did not say \"held\" within the deadline";
        } else {
            problem_ = "hold_file.exe could not hold the file: \"" + said + "\"";
        }
    }

    // release() waits for or ends the helper and closes its process and stdin handles, leaving
    // only the output read end to close here.
    ~HeldFile() {
        release();
        if (output_ != nullptr) CloseHandle(output_);
    }
    // Copies are deleted because the object owns process and pipe handles. Tests that hold a file
    // only in some cases keep the object in a unique_ptr.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    const std::string& problem() const { return problem_; }

    // Closing its stdin lets the helper go; true once it has exited cleanly.
    bool release() {
        // Closing our write end of the helper's stdin is the signal it waits for. input_ is
        // cleared so a second call does not close it again.
        if (input_ != nullptr) {
            CloseHandle(input_);
            input_ = nullptr;
        }
        // Already released or never started: returns false, so neither a second release() nor a
        // failed start counts as clean.
        if (process_ == nullptr) return false;
        bool clean = false;
        // Clean only when the helper exits within the deadline with code 0; a failing
        // GetExitCodeProcess also counts as not clean.
        if (WaitForSingleObject(process_, static_cast<DWORD>(kProcessDeadlineMs)) == WAIT_OBJECT_0) {
            DWORD code = 1;
            clean = GetExitCodeProcess(process_, &code) && code == 0;
        } else {
            // A helper still running after the deadline is killed and waited for, so no child
            // outlives the test while holding the file.
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, static_cast<DWORD>(kProcessDeadlineMs));
        }
        CloseHandle(process_);
        process_ = nullptr;
        held_ = false;
        return clean;
    }

private:
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    bool held_ = false;
    std::string problem_;
};

// Tests that need GBK as the ANSI code page say so at once instead of
// failing in puzzling ways.
class CodePage936 : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops each test of a derived fixture before its body runs.
    void SetUp() override {
        ASSERT_EQ(GetACP(), 936u) << "the ANSI code page must be 936 (GBK): run under Wine with "
                                     "LC_ALL=zh_CN.UTF-8, as run-under-wine.sh does";
    }
};

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16

TEST(WideNarrow, ValidTextConvertsBothWaysExactly) {
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    // Cases: empty, ASCII, a Chinese path, a character beyond 16 bits that takes four UTF-8 bytes
    // and a surrogate pair, and an embedded NUL. The NUL case survives only if conversion goes by
    // length rather than by terminator.
    const Case cases[] = {
        {"", L""},
        {"cstrike.exe", L"cstrike.exe"},
        {"C:\\游戏\\反恐精英", L"C:\\\x6E38\x620F\\\x53CD\x6050\x7CBE\x82F1"},
        {"\xF0\x9F\x98\x80 ok", L"\xD83D\xDE00 ok"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(widen(c.utf8), c.utf16);
        EXPECT_EQ(narrow(c.utf16), c.utf8);
    }
}

TEST(WideNarrow, MalformedInputBecomesReplacementCharacters) {
    struct Utf8Case {
        std::string utf8;
        std::wstring expected;
    };
    // Each bad byte, and a sequence cut short at the end, turns into exactly one U+FFFD, and the
    // text around it is kept.
    const Utf8Case utf8Cases[] = {
        {"\xFF", L"\xFFFD"},
        {"a\xFF" "b", L"a\xFFFD" L"b"},
        {"a\x80", L"a\xFFFD"},
        {"a\xE4\xB8", L"a\xFFFD"},
    };
    for (const Utf8Case& c : utf8Cases) {
        // PrintToString escapes the bytes, so the trace stays readable even though the input is
        // not valid UTF-8.
        SCOPED_TRACE(::testing::PrintToString(c.utf8));
        EXPECT_EQ(widen(c.utf8), c.expected);
    }
    struct Utf16Case {
        std::wstring utf16;
        std::string expected;
    };
    // A lone high or low surrogate turns into the three UTF-8 bytes of U+FFFD, and neighbouring
    // characters are unaffected.
    const Utf16Case utf16Cases[] = {
        {L"a\xD800" L"b", "a\xEF\xBF\xBD" "b"},
        {L"\xDC00", "\xEF\xBF\xBD"},
    };
    for (const Utf16Case& c : utf16Cases) {
        SCOPED_TRACE(::testing::PrintToString(c.expected));
        EXPECT_EQ(narrow(c.utf16), c.expected);
    }
}

// ---------------------------------------------------------------------------
// The ANSI code page

using AnsiText = CodePage936;

TEST_F(AnsiText, ChineseTextRoundTripsThroughGbk) {
    struct Case {
        std::string utf8;
        std::string gbk;
    };
    // The expected GBK bytes are written out, and each case is checked both ways: the encoded
    // bytes exactly, then the decoding of those bytes back to the UTF-8 it started from. ASCII,
    // backslashes and digits pass through unchanged.
    const Case cases[] = {
        {"", ""},
        {"cstrike", "cstrike"},
        {"反恐精英", "\xB7\xB4\xBF\xD6\xBE\xAB\xD3\xA2"},
        {"D:\\游戏\\存档目录", "D:\\\xD3\xCE\xCF\xB7\\\xB4\xE6\xB5\xB5\xC4\xBF\xC2\xBC"},
        {"Counter-Strike 1.6\\中文版", "Counter-Strike 1.6\\\xD6\xD0\xCE\xC4\xB0\xE6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Gives nothing on failure; every case here must convert.
        const std::optional<Bytes> ansi = utf8ToAnsi(c.utf8);
        ASSERT_TRUE(ansi.has_value());
        EXPECT_EQ(*ansi, bytesOf(c.gbk));
        EXPECT_EQ(ansiToUtf8(bytesOf(c.gbk)), c.utf8);
    }
}

TEST_F(AnsiText, TextWithoutExactGbkFormGivesNothing) {
    // Each case must give nothing rather than a near match: one character that cannot be converted
    // rejects the whole string instead of being replaced.
    const std::string cases[] = {
        "\xF0\x9F\x98\x80",            // an emoji
        "C:\\Games\\\xF0\x9F\x98\x80",  // one such character spoils the whole path
        "\xC3\xA4",                    // a letter GBK lacks, which a best fit would turn into 'a'
        "\xED\x95\x9C\xEA\xB5\xAD",    // Hangul
        "abc\xFF",                     // not even UTF-8
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_FALSE(utf8ToAnsi(text).has_value());
    }
}

TEST_F(AnsiText, NulBytesShowAsReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // Each NUL becomes its own replacement rather than ending the text. The seven bytes abc, NUL,
    // def decode to nine: three for each side and three for the replacement.
    const Case cases[] = {
        {std::string("abc\0def", 7), "abc\xEF\xBF\xBD" "def"},
        {std::string("\0abc", 4), "\xEF\xBF\xBD" "abc"},
        {std::string("\xB7\xB4\0\xBF\xD6", 5), "反\xEF\xBF\xBD恐"},
        {std::string("\0\0", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(ansiToUtf8(bytesOf(c.bytes)), c.expected);
    }
}

TEST_F(AnsiText, UndecodableBytesBecomeReplacementCharactersAndTheRestSurvives) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // A lead byte with no valid follower costs one replacement and nothing more. The follower 0x7F
    // comes through as itself, and the text after it decodes normally.
    const Case cases[] = {
        {"a\x81", "a" + replacement},                                // a lead byte with nothing after it
        {"\x81\x7F" "b", replacement + "\x7F" "b"},                   // 0x7F can never follow a lead byte
        {"\xB7\xB4\x81\x7F\xB7\xB4", "反" + replacement + "\x7F" "反"},  // good text on both sides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(ansiToUtf8(bytesOf(c.bytes)), c.expected);
    }
}

TEST_F(AnsiText, AMegabyteOfJunkDecodesToValidText) {
    // 1 MiB of filler from seed 7.
    Bytes junk = patternBytes(1 << 20, 7);
    for (auto& byte : junk) {
        if (byte == 0) byte = 0x81;  // keep the whole megabyte in play
    }
    // Whatever the bytes, the decoder must return text, and that text must be well-formed UTF-8.
    const std::string text = ansiToUtf8(junk);
    ASSERT_FALSE(text.empty());
    // MB_ERR_INVALID_CHARS makes the call return 0 on any ill-formed sequence, so a positive count
    // proves the decoded text is valid.
    EXPECT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                  static_cast<int>(text.size()), nullptr, 0),
              0)
        << "the decoded junk is not valid UTF-8";

    // Every pair here is a lead byte with an impossible follower, so the
    // result is known exactly.
    Bytes pairs;
    std::string expected;
    // 2^19 pairs make 1 MiB of input. Each pair becomes three replacement bytes plus 0x7F, so the
    // expected text is 2 MiB.
    for (int i = 0; i < (1 << 19); ++i) {
        pairs.push_back(0x81);
        pairs.push_back(0x7F);
        expected += "\xEF\xBF\xBD\x7F";
    }
    // EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing two megabytes.
    EXPECT_TRUE(ansiToUtf8(pairs) == expected) << "a megabyte of broken pairs decoded wrongly";
}

// ---------------------------------------------------------------------------
// System error texts

TEST(SystemErrorText, KnownCodesGiveTheSystemWordingWithTheNumber) {
    // Common file errors, each of which must have a real system message.
    const unsigned long codes[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                                   ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_INVALID_NAME};
    for (const unsigned long code : codes) {
        SCOPED_TRACE(code);
        const std::string text = systemErrorText(code);
        // Every text ends with the number in parentheses after the Chinese label. The ASSERT on
        // size makes sure some wording comes before that suffix.
        const std::string suffix = " (错误代码 " + std::to_string(code) + ")";
        ASSERT_GT(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
        const std::string wording = text.substr(0, text.size() - suffix.size());
        // The wording part must not be the fallback used for codes without a message.
        EXPECT_EQ(wording.find("未知错误"), std::string::npos) << text;
        // System messages come with a closing full stop and a line break. The wording must be
        // trimmed of these, whether the stop is ASCII or ideographic, and of trailing spaces.
        for (const std::string& junk : {std::string("\r"), std::string("\n"), std::string(" "),
                                        std::string("."), std::string("。")}) {
            EXPECT_FALSE(wording.size() >= junk.size() &&
                         wording.compare(wording.size() - junk.size(), junk.size(), junk) == 0)
                << "the wording ends with a stray " << ::testing::PrintToString(junk) << ": " << text;
        }
    }
}

TEST(SystemErrorText, CodesWithoutWordingAreUnknownErrors) {
    // Codes the test expects to have no system message; both must get the fallback wording with
    // their number.
    const unsigned long codes[] = {99999ul, 0x2FFFFFFFul};
    for (const unsigned long code : codes) {
        EXPECT_EQ(systemErrorText(code), "未知错误 (错误代码 " + std::to_string(code) + ")");
    }
}

// ---------------------------------------------------------------------------
// readWholeFile

TEST(ReadWholeFile, GivesExactlyTheFileOrNothing) {
    const std::string folder = makeFolder("read");
    ASSERT_FALSE(folder.empty());
    Bytes everyByte(256);
    for (int i = 0; i < 256; ++i) everyByte[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    // 3 MiB plus 7 bytes. The size is odd, so it cannot be a whole number of reads with any
    // power-of-two buffer, and the last read is a partial one.
    const Bytes large = patternBytes((3u << 20) + 7, 3);

    using Outcome = halvorn::FileRead::Outcome;
    struct Case {
        const char* name;
        std::optional<Bytes> content;  // nothing: no file of that name
        std::size_t limit;
        bool expectContent;
        Outcome outcome;  // as the read that tells why says it
    };
    // The limit is inclusive: 10 bytes read with a limit of 10 and are too large with a limit of
    // 9. The large file is tried at exactly its size and at one byte under.
    const Case cases[] = {
        {"missing", std::nullopt, 1000, false, Outcome::Missing},
        {"over-limit", bytesOf("0123456789"), 9, false, Outcome::TooLarge},
        {"at-limit", bytesOf("0123456789"), 10, true, Outcome::Read},
        {"empty", Bytes(), 0, true, Outcome::Read},
        {"every-byte", everyByte, 1000, true, Outcome::Read},
        {"several-reads-long", large, large.size(), true, Outcome::Read},
        {"one-byte-over-several-reads", large, large.size() - 1, false, Outcome::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "\\" + c.name;
        // Cases without content write no file, so missing really means missing.
        if (c.content) {
            ASSERT_TRUE(writeRaw(path, *c.content));
        }
        const std::optional<Bytes> read = readWholeFile(path, c.limit);
        if (c.expectContent) {
            EXPECT_TRUE(sameBytes(read, *c.content));
        } else {
            EXPECT_FALSE(read.has_value());
        }
        // Reads the same path again through the variant that says why; the plain call above gives
        // only bytes or nothing.
        const halvorn::FileRead told = halvorn::win32::readWholeFileWithReason(path, c.limit);
        EXPECT_EQ(told.outcome, c.outcome);
        if (c.expectContent) {
            EXPECT_TRUE(sameBytes(told.content, *c.content));
        }
        // Missing and too large are outcomes, not failures, so failure stays ok in every case
        // here.
        EXPECT_TRUE(told.failure.ok);
    }

    SCOPED_TRACE("a folder");
    const std::string subfolder = makeFolder("folder", folder);
    ASSERT_FALSE(subfolder.empty());
    EXPECT_FALSE(readWholeFile(subfolder, 1u << 20).has_value());
    // No file there: the game reads nothing either, so there is nothing to
    // report (and its "access denied" would be wrong advice).
    const halvorn::FileRead told = halvorn::win32::readWholeFileWithReason(subfolder, 1u << 20);
    EXPECT_EQ(told.outcome, Outcome::Missing);
    EXPECT_TRUE(told.failure.ok);
}

// A game that opens a file for itself, sharing nothing: the read says why
// it failed, as a sharing violation, and reads it once it is let go.
TEST(ReadWholeFile, TellsWhyAFileKeptToItselfCannotBeRead) {
    const std::string folder = makeFolder("read-alone");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\autoexec.cfg";
    ASSERT_TRUE(writeRaw(path, bytesOf("connect 1.2.3.4\r\n")));
    // Opened with share mode 0 through systemPath, the path form the layer itself uses, so any
    // other open of the file meets a sharing violation.
    HANDLE alone = CreateFileW(halvorn::win32::systemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(alone, INVALID_HANDLE_VALUE);
    const halvorn::FileRead held = halvorn::win32::readWholeFileWithReason(path, 1000);
    // Closed before the checks, so the second read below finds the file free.
    CloseHandle(alone);
    EXPECT_EQ(held.outcome, halvorn::FileRead::Outcome::Failed);
    EXPECT_EQ(held.failure.code, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(held.failure.reason.empty());
    // Once the handle is gone, the same call reads the file; the earlier failure came from the
    // sharing, not from the file.
    EXPECT_EQ(halvorn::win32::readWholeFileWithReason(path, 1000).outcome, halvorn::FileRead::Outcome::Read);

    // A missing folder lists as nothing and still counts as a success.
    const halvorn::FileListing missing = halvorn::win32::listFilesMatchingWithReason(folder + "\\nowhere", "*");
    EXPECT_TRUE(missing.result.ok);
    EXPECT_TRUE(missing.names.empty());
    // The pattern is matched against the only file in the folder.
    const halvorn::FileListing listed = halvorn::win32::listFilesMatchingWithReason(folder, "*.cfg");
    EXPECT_TRUE(listed.result.ok);
    EXPECT_EQ(listed.names, std::vector<std::string>{"autoexec.cfg"});
}

TEST(ReadWholeFile, ReadsAFileAnotherProcessHoldsOpen) {
    const std::string folder = makeFolder("read-held");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\MasterServers.vdf";
    const Bytes content = bytesOf("held but readable\r\n");
    ASSERT_TRUE(writeRaw(path, content));
    // With no time argument, the file is held until release().
    HeldFile holder(path);
    ASSERT_TRUE(holder.held()) << holder.problem();
    // Passes only while the helper's share mode lets readers in.
    EXPECT_TRUE(sameBytes(readWholeFile(path, 1000), content));
    // True only if the helper exits with code 0 after being let go.
    EXPECT_TRUE(holder.release());
}

// ---------------------------------------------------------------------------
// deleteFileForcibly

TEST(DeleteFileForcibly, RemovesFilesWhateverTheirAttributes) {
    const std::string folder = makeFolder("delete");
    ASSERT_FALSE(folder.empty());
    struct Case {
        const char* name;
        bool present;
        DWORD attributes;
    };
    // Absent files count as deleted, even under a missing folder, and every mix of attributes must
    // give way to the delete.
    const Case cases[] = {
        {"absent", false, 0},
        {"missing-folder\\absent", false, 0},
        {"normal", true, 0},
        {"read-only", true, FILE_ATTRIBUTE_READONLY},
        {"hidden-system", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"read-only-hidden-system", true, kStubborn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "\\" + c.name;
        if (c.present) {
            ASSERT_TRUE(writeRaw(path, bytesOf("to be deleted")));
            ASSERT_TRUE(giveAttributes(path, c.attributes));
        }
        // The second argument is the folder the operation must stay within; for every case here it
        // is the test folder.
        const FileResult result = deleteFileForcibly(path, folder);
        EXPECT_TRUE(result.ok) << result.reason;
        // A success carries no reason text.
        EXPECT_TRUE(result.reason.empty());
        EXPECT_FALSE(exists(path));
    }
    EXPECT_EQ(listFolder(folder), std::set<std::string>());
    EXPECT_FALSE(exists(folder + "\\missing-folder")) << "deleting must not create folders";
}

TEST(DeleteFileForcibly, LeavesAFolderAlone) {
    const std::string folder = makeFolder("delete-folder");
    ASSERT_FALSE(folder.empty());
    const std::string subfolder = makeFolder("cstrike", folder);
    ASSERT_FALSE(subfolder.empty());
    // A path naming a folder is refused with a reason, and the folder stays.
    const FileResult result = deleteFileForcibly(subfolder, folder);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_NE(attributesOf(subfolder) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(DeleteFileForcibly, FailsWithAReasonWhileHeldAndSucceedsOnceReleased) {
    const std::string folder = makeFolder("delete-held");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\MasterServers.vdf";
    const Bytes content = bytesOf("in use by the game");
    ASSERT_TRUE(writeRaw(path, content));
    // Read-only as well, so a failed delete has attributes to put back.
    ASSERT_TRUE(giveAttributes(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    HeldFile holder(path);
    ASSERT_TRUE(holder.held()) << holder.problem();
    // Fails while the file is held, reported as a sharing violation.
    const FileResult whileHeld = deleteFileForcibly(path, folder);
    EXPECT_TRUE(reasonIsOneOf(whileHeld, {ERROR_SHARING_VIOLATION}));
    EXPECT_TRUE(sameBytes(readRaw(path), content));
    // Masked with kStubborn: read-only and hidden must be back, and system must not have been
    // added.
    EXPECT_EQ(attributesOf(path) & kStubborn, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)
        << "a failed delete must leave the attributes as they were";

    // Only a clean exit of the helper lets the second delete count as proof.
    ASSERT_TRUE(holder.release());
    const FileResult released = deleteFileForcibly(path, folder);
    EXPECT_TRUE(released.ok) << released.reason;
    EXPECT_EQ(listFolder(folder), std::set<std::string>());
}

// ---------------------------------------------------------------------------
// replaceFileAtomically

enum class Setup { Plain, NoFile, Held, MissingFolder, DiskFull };

// One row of the replace table; setup decides what stands at the target before the call.
struct ReplaceCase {
    const char* name;
    Setup setup;
    DWORD attributes;      // of the old file
    std::size_t oldSize;   // bytes of the old file
    std::size_t newSize;   // bytes to put in its place
    bool succeeds;
    std::vector<DWORD> reasons;  // the system errors an expected failure may give
    // Each case gets its own folder, named folderName-name. ChineseFolder overrides the default to
    // put the target below a Chinese folder name.
    const char* folderName = "replace";
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

// An old size of 0 goes with NoFile and MissingFolder, where no old file is written. DiskFull
// writes 256 KiB to a drive filled until less than that is free.
const ReplaceCase kReplaceCases[] = {
    {"NormalFile", Setup::Plain, 0, 40, 64, true, {}},
    {"NoFileYet", Setup::NoFile, 0, 0, 64, true, {}},
    {"ReadOnly", Setup::Plain, FILE_ATTRIBUTE_READONLY, 40, 64, true, {}},
    {"HiddenAndSystem", Setup::Plain, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 40, 64, true, {}},
    {"ReadOnlyHiddenAndSystem", Setup::Plain, kStubborn, 40, 64, true, {}},
    {"EmptyContent", Setup::Plain, 0, 40, 0, true, {}},
    {"SmallerContent", Setup::Plain, 0, 4096, 10, true, {}},
    {"SeveralWritesLong", Setup::Plain, 0, 40, (5u << 20) + 3, true, {}},
    {"ChineseFolder", Setup::Plain, 0, 40, 64, true, {}, "反恐精英"},
    // Refused as access denied by the rename, told apart as held.
    {"HeldOpen", Setup::Held, 0, 40, 64, false, {ERROR_SHARING_VIOLATION}},
    {"HeldOpenReadOnly", Setup::Held, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 40, 64, false,
     {ERROR_SHARING_VIOLATION}},
    {"MissingFolder", Setup::MissingFolder, 0, 0, 64, false, {ERROR_PATH_NOT_FOUND}},
    {"DiskFull", Setup::DiskFull, 0, 32, 256u << 10, false, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}},
};

// Parameterised over kReplaceCases; its only state is the path of the disk filler.
class ReplaceFileAtomically : public ::testing::TestWithParam<ReplaceCase> {
protected:
    void TearDown() override {
        // Removes the filler after each case so the tiny drive is empty again. filler_ stays empty
        // unless fillDrive ran.
        if (!filler_.empty()) DeleteFileW(widen(filler_).c_str());
    }

    // Fills the tiny drive so that nothing of `size` bytes fits any more.
    void fillDrive(const std::string& drive, std::size_t size) {
        // Recorded before the file is made, so TearDown removes even a filler whose writing
        // stopped part way.
        filler_ = drive + "\\filler.bin";
        HANDLE file = CreateFileW(widen(filler_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        const Bytes chunk(4096, 0xAB);
        DWORD wrote = 0;
        // The drive is 1 MiB; a few hundred chunks fill it, so this ends.
        for (int i = 0; i < 100000 && WriteFile(file, chunk.data(), 4096, &wrote, nullptr) && wrote > 0; ++i) {
        }
        // Closed before measuring, so the space the written bytes take is counted.
        CloseHandle(file);
        ULARGE_INTEGER freeBytes = {};
        ASSERT_TRUE(GetDiskFreeSpaceExW(widen(drive + "\\").c_str(), &freeBytes, nullptr, nullptr));
        // Less free space than size means the new content cannot be written in full.
        ASSERT_LT(freeBytes.QuadPart, size) << "the drive did not fill up";
    }

    std::string filler_;
};

TEST_P(ReplaceFileAtomically, LeavesExactlyTheOldOrTheNewBytesAndNoTemporaryFile) {
    const ReplaceCase& c = GetParam();
    // Every case except DiskFull works in the scratch folder.
    std::string parent = scratchRoot();
    if (c.setup == Setup::DiskFull) {
        parent = environment("HALVORN_DISKFULL_DRIVE");
        if (parent.empty()) {
            // With no drive the case is skipped, giving the reason the script set or the name of
            // the unset variable.
            GTEST_SKIP() << "no disk-full drive: "
                         << (environment("HALVORN_DISKFULL_UNAVAILABLE").empty()
                                 ? std::string("HALVORN_DISKFULL_DRIVE is not set")
                                 : environment("HALVORN_DISKFULL_UNAVAILABLE"));
        }
    }
    const std::string folder = makeFolder(std::string(c.folderName) + "-" + c.name, parent);
    ASSERT_FALSE(folder.empty()) << "cannot make a folder under " << parent;
    // MissingFolder aims one level down, into a folder that is never made.
    const std::string targetFolder = c.setup == Setup::MissingFolder ? folder + "\\missing" : folder;
    const std::string path = targetFolder + "\\MasterServers.vdf";

    // Seeds 11 and 29 give old and new contents that differ, so checking either one proves which
    // of them stands.
    const Bytes oldContent = patternBytes(c.oldSize, 11);
    const Bytes newContent = patternBytes(c.newSize, 29);
    // An old file exists only for Plain, Held and DiskFull.
    const bool hadFile = c.setup != Setup::NoFile && c.setup != Setup::MissingFolder;
    if (hadFile) {
        ASSERT_TRUE(writeRaw(path, oldContent));
        ASSERT_TRUE(giveAttributes(path, c.attributes));
    }
    std::unique_ptr<HeldFile> holder;
    if (c.setup == Setup::Held) {
        // Held through a pointer so the helper starts only for Held cases; it lives until the end
        // of the test.
        holder = std::make_unique<HeldFile>(path);
        ASSERT_TRUE(holder->held()) << holder->problem();
    }
    if (c.setup == Setup::DiskFull) {
        // Filled after the old file is written, so the old file is there and only the new content
        // cannot fit.
        fillDrive(parent, c.newSize);
        // fillDrive's ASSERTs only leave fillDrive; this check carries a fatal failure out of the
        // test body.
        if (HasFatalFailure()) return;
    }

    // The base is always folder. For MissingFolder the missing subfolder therefore lies within the
    // base, and the refusal concerns the path, not the base.
    const FileResult result = replaceFileAtomically(path, newContent, folder);

    const std::set<std::string> onlyTheTarget = {"MasterServers.vdf"};
    if (c.succeeds) {
        EXPECT_TRUE(result.ok) << result.reason;
        EXPECT_TRUE(result.reason.empty());
        EXPECT_TRUE(sameBytes(readRaw(path), newContent));
        // The new file must carry none of the old file's read-only, hidden or system bits.
        EXPECT_EQ(attributesOf(path) & kStubborn, 0u) << "the new file must have normal attributes";
    } else {
        // A failure must be one of the listed system errors, with the system's own text.
        EXPECT_TRUE(reasonIsOneOf(result, c.reasons));
        if (hadFile) {
            EXPECT_TRUE(sameBytes(readRaw(path), oldContent)) << "the old file must stay as it was";
            EXPECT_EQ(attributesOf(path) & kStubborn, c.attributes)
                << "a failed replace must leave the attributes as they were";
        }
    }
    // MissingFolder must leave folder empty, with no temporary file and no subfolder made. In
    // every other case only the target may be there.
    if (c.setup == Setup::MissingFolder) {
        EXPECT_FALSE(exists(targetFolder)) << "replacing must not create folders";
        EXPECT_EQ(listFolder(folder), std::set<std::string>());
    } else {
        EXPECT_EQ(listFolder(folder), onlyTheTarget);
    }

    // Held cases only: after the helper exits the old bytes still stand, so the refused replace
    // left nothing behind that takes effect later.
    if (holder) {
        EXPECT_TRUE(holder->release());
        EXPECT_TRUE(sameBytes(readRaw(path), oldContent)) << "after the holder let go";
        EXPECT_EQ(listFolder(folder), onlyTheTarget);
    }
}

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileAtomically, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                             return std::string(info.param.name);
                         });

// The first replace creates the file. Writing the same bytes twice must still succeed, and after
// every step only the target is in the folder.
TEST(ReplaceFileInARow, EachReplaceLeavesItsOwnBytesAndNothingElse) {
    const std::string folder = makeFolder("replace-in-a-row");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\MasterServers.vdf";
    const Bytes first = bytesOf("first\r\n");
    const Bytes second = patternBytes(300, 5);
    // The same bytes twice, then different ones, then the first ones again.
    const Bytes* sequence[] = {&first, &first, &second, &first};
    int step = 0;
    for (const Bytes* content : sequence) {
        SCOPED_TRACE("replace number " + std::to_string(++step));
        const FileResult result = replaceFileAtomically(path, *content, folder);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_TRUE(sameBytes(readRaw(path), *content));
        EXPECT_EQ(listFolder(folder), std::set<std::string>{"MasterServers.vdf"});
    }
}

TEST(ReplaceFileRefuses, APathThatNamesAFolder) {
    const std::string folder = makeFolder("replace-folder-path");
    ASSERT_FALSE(folder.empty());
    // A path ending in a backslash and an empty path both name no file.
    const std::string paths[] = {folder + "\\", std::string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const FileResult result = replaceFileAtomically(path, bytesOf("x"), folder);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.reason.empty());
    }
    // A refused replace must make nothing.
    EXPECT_EQ(listFolder(folder), std::set<std::string>());
}

// ---------------------------------------------------------------------------
// replaceFileIfUnchanged: only in place of the bytes computed from

namespace {
// The game's write, let in where the file is set aside.
const Bytes kGameWrote = bytesOf("name \"game\"\r\n");
// Set by the set-aside spy: true when the game's write could not get in.
bool gameWriteHadToWait = false;
// Installed as the set-aside spy, it is called with the target's path once that name is free. It
// writes the game's bytes there, as a game saving at that moment would.
void gameWritesMeanwhile(const std::wstring& path) {
    const std::string narrowPath = halvorn::win32::narrow(path);
    // writeRaw creates the file with CREATE_ALWAYS and shares nothing, so any open the operation
    // still holds on that name makes it fail.
    gameWriteHadToWait = !writeRaw(narrowPath, kGameWrote);
}
// The game's write tried while the file is held to be compared: it must
// not get in (and it is kept out only until the rename).
bool writeRefusedWhileHeld = false;
// Open spy: it reacts only to an open that asks for both DELETE and GENERIC_READ, and tries a
// write through a handle that shares everything.
bool tryToWriteWhileHeld(const std::wstring& path, unsigned long access, unsigned long) {
    if ((access & DELETE) == 0 || (access & GENERIC_READ) == 0) return false;
    HANDLE write = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    // Only a sharing violation counts. Any other failure, or a write that gets in, leaves the flag
    // false.
    writeRefusedWhileHeld = write == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    if (write != INVALID_HANDLE_VALUE) CloseHandle(write);
    // Returning false means the opened item is not treated as a reparse point.
    return false;
}
}  // namespace

TEST(ReplaceFileIfUnchanged, ReplacesOnlyTheBytesItWasGivenAndAGameWriteInBetweenStands) {
    const std::string folder = makeFolder("replace-if-unchanged");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\config.cfg";
    const std::set<std::string> onlyTheFile = {"config.cfg"};
    const Bytes read = bytesOf("bind \"w\" \"connect 1.2.3.4\"\r\nname \"me\"\r\n");
    const Bytes cleaned = bytesOf("bind \"w\" \"+forward\"\r\nname \"me\"\r\n");

    // The bytes it was computed from: replaced, nothing left beside it, read-only or not.
    ASSERT_TRUE(writeRaw(path, read));
    ASSERT_TRUE(giveAttributes(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The spy is process-wide state, so it is set only around this call and cleared at once,
    // leaving none for later tests.
    halvorn::win32::setOpenSpyForTests(tryToWriteWhileHeld);
    // The expected bytes are read and the new bytes are cleaned. The file still holds read, so it
    // is replaced even though it is read-only and hidden.
    FileResult result = halvorn::win32::replaceFileIfUnchanged(path, read, cleaned, folder);
    halvorn::win32::setOpenSpyForTests(nullptr);
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(sameBytes(readRaw(path), cleaned));
    EXPECT_EQ(listFolder(folder), onlyTheFile);
    EXPECT_TRUE(writeRefusedWhileHeld) << "nobody writes the file between the compare and the rename";

    // Other bytes there already: untouched.
    result = halvorn::win32::replaceFileIfUnchanged(path, read, bytesOf("x"), folder);
    // changedSinceRead is the result when the file no longer holds the expected bytes; the bytes
    // it does hold stay.
    EXPECT_EQ(result.code, halvorn::file_error::changedSinceRead) << result.reason;
    EXPECT_TRUE(sameBytes(readRaw(path), cleaned));
    EXPECT_EQ(listFolder(folder), onlyTheFile);

    // The game writes the file once it is set aside: its write stands whole.
    halvorn::win32::setAsideSpyForTests(gameWritesMeanwhile);
    // The expected bytes are cleaned, which the file holds, so the operation goes on to set the
    // file aside. The spy's write then lands on the free name, and the result is changedSinceRead.
    result = halvorn::win32::replaceFileIfUnchanged(path, cleaned, read, folder);
    halvorn::win32::setAsideSpyForTests(nullptr);
    EXPECT_FALSE(gameWriteHadToWait) << "the name is free for the game's write at once";
    EXPECT_EQ(result.code, halvorn::file_error::changedSinceRead) << result.reason;
    EXPECT_TRUE(sameBytes(readRaw(path), kGameWrote));
    EXPECT_EQ(listFolder(folder), onlyTheFile) << "the set-aside bytes were the ones backed up: they go";

    // No file expected: made when there is none, never over one.
    const std::string fresh = folder + "\\userconfig.cfg";
    // nullopt means no file is expected, so one is made with the given bytes.
    EXPECT_TRUE(halvorn::win32::replaceFileIfUnchanged(fresh, std::nullopt, read, folder).ok);
    EXPECT_TRUE(sameBytes(readRaw(fresh), read));
    // Now a file is there, so the same call is refused and the file keeps read.
    result = halvorn::win32::replaceFileIfUnchanged(fresh, std::nullopt, cleaned, folder);
    EXPECT_EQ(result.code, halvorn::file_error::changedSinceRead) << result.reason;
    EXPECT_TRUE(sameBytes(readRaw(fresh), read));
    // Expected but gone: nothing made.
    ASSERT_TRUE(DeleteFileW(halvorn::win32::systemPath(fresh).c_str()));
    result = halvorn::win32::replaceFileIfUnchanged(fresh, read, cleaned, folder);
    EXPECT_EQ(result.code, halvorn::file_error::changedSinceRead) << result.reason;
    // Refused, and nothing is made at that name.
    EXPECT_FALSE(readRaw(fresh).has_value());
}

TEST(ReplaceFileIfUnchanged, AFileHeldOpenIsRefusedAsHeldAndLeftAsItWas) {
    const std::string folder = makeFolder("replace-if-unchanged-held");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\config.cfg";
    const Bytes read = bytesOf("connect 1.2.3.4\r\n");
    ASSERT_TRUE(writeRaw(path, read));
    auto holder = std::make_unique<HeldFile>(path);
    ASSERT_TRUE(holder->held()) << holder->problem();
    // Held by another process, the file is refused as a sharing violation rather than as changed.
    const FileResult result = halvorn::win32::replaceFileIfUnchanged(path, read, bytesOf("x"), folder);
    EXPECT_TRUE(reasonIsOneOf(result, {ERROR_SHARING_VIOLATION}));
    EXPECT_TRUE(holder->release());
    EXPECT_TRUE(sameBytes(readRaw(path), read));
    // No temporary or backup file is left beside it.
    EXPECT_EQ(listFolder(folder), std::set<std::string>{"config.cfg"});
}

TEST(AdministratorsFiles, AreJudgedAndReadThroughOneHandleAndWineIsTrustedOnlyWhenSaid) {
    // These tests expect Wine, so this must report true.
    EXPECT_TRUE(halvorn::win32::runningUnderWine()) << "these tests run under Wine";
    const std::string folder = makeFolder("administrators-files");
    ASSERT_FALSE(folder.empty());
    const std::string made = folder + "\\20261213-101500";
    // The second argument is the base the new folder must stay within.
    const FileResult created = halvorn::win32::createAdministratorsFolder(made, folder);
    ASSERT_TRUE(created.ok) << created.reason;
    // A second try at the same folder is refused with ERROR_ALREADY_EXISTS instead of reusing the
    // folder.
    EXPECT_EQ(halvorn::win32::createAdministratorsFolder(made, folder).code, static_cast<unsigned long>(ERROR_ALREADY_EXISTS))
        << "never over a folder already there";
    // A path that climbs out of its base through .. is refused.
    EXPECT_FALSE(halvorn::win32::createAdministratorsFolder(folder + "\\..\\elsewhere", made).ok);
    const std::string file = made + "\\record.txt";
    const Bytes content = bytesOf("halvorn-backup 1\r\n");
    ASSERT_TRUE(writeRaw(file, content));
    // Wine reads back no security of its own: judged by it, nothing is trusted.
    EXPECT_FALSE(halvorn::win32::readAdministratorsFile(file, 1024).has_value());
    // With the third argument true, the layer trusts the file under Wine and reads it in full.
    const std::optional<Bytes> trusted = halvorn::win32::readAdministratorsFile(file, 1024, true);
    ASSERT_TRUE(trusted.has_value());
    EXPECT_TRUE(sameBytes(trusted, content));
    // A limit of 4 bytes is below the file's size.
    EXPECT_FALSE(halvorn::win32::readAdministratorsFile(file, 4, true).has_value()) << "larger than the limit";
    EXPECT_FALSE(halvorn::win32::readAdministratorsFile(made, 1024, true).has_value()) << "a folder is no file";
}

// ---------------------------------------------------------------------------
// pathExistsAnsi

using PathExistsAnsi = CodePage936;

TEST_F(PathExistsAnsi, AnswersAsTheAnsiCallDoes) {
    const std::string folder = makeFolder("exists");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(writeRaw(folder + "\\hl.exe", bytesOf("MZ")));
    ASSERT_FALSE(makeFolder("cstrike.exe", folder).empty());
    const std::string chinese = makeFolder("反恐精英", folder);
    ASSERT_FALSE(chinese.empty());
    ASSERT_TRUE(writeRaw(chinese + "\\存档.dat", bytesOf("x")));
    // Exists for the W calls, but has no GBK name to ask the A call with.
    ASSERT_FALSE(makeFolder("\xF0\x9F\x98\x80", folder).empty());

    struct Case {
        std::string path;
        bool exists;
    };
    // The expected answers follow the ANSI call. A doubled backslash is accepted, a path with no
    // GBK form answers false, and a path carrying a NUL is false as a whole rather than cut short
    // at the hl.exe before it.
    const Case cases[] = {
        {folder + "\\hl.exe", true},
        {folder + "\\cstrike.exe", true},
        {folder + "\\missing.exe", false},
        {folder + "\\missing\\hl.exe", false},
        {folder + "\\\\hl.exe", true},  // a folder with a trailing backslash, joined again
        {chinese, true},
        {chinese + "\\存档.dat", true},
        {folder + "\\\xF0\x9F\x98\x80", false},
        {std::string(), false},
        {folder + "\\hl.exe" + std::string("\0.bak", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        EXPECT_EQ(pathExistsAnsi(c.path), c.exists);
    }
}

// ---------------------------------------------------------------------------
// programDirectory

TEST(ProgramDirectory, IsTheFolderOfThisProgramWithoutTrailingBackslash) {
    const std::string directory = programDirectory();
    ASSERT_FALSE(directory.empty());
    // No trailing backslash, so callers join with exactly one.
    EXPECT_NE(directory.back(), '\\');
    EXPECT_TRUE(exists(directory + "\\halvorn_platform_tests.exe")) << directory;
    EXPECT_TRUE(exists(directory + "\\hold_file.exe")) << directory;
    const std::string expected = environment("HALVORN_EXE_DIR");
    if (!expected.empty()) {
        // Compared ignoring case, the way Windows matches paths.
        EXPECT_EQ(CompareStringOrdinal(widen(directory).c_str(), -1, widen(expected).c_str(), -1, TRUE),
                  CSTR_EQUAL)
            << directory << " is not " << expected;
    }
}

// ---------------------------------------------------------------------------
// fileExistsWide and createFoldersWithin

TEST(FileExistsWide, OnlyFilesCountWhateverTheirName) {
    // A folder is not a file, even with a file-like name. A name with no GBK form still works
    // because the check uses the wide API.
    const std::string folder = makeFolder("file-exists");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(writeRaw(folder + "\\MasterServers.vdf", bytesOf("x")));
    ASSERT_TRUE(writeRaw(folder + "\\\xF0\x9F\x98\x80 存档.vdf", bytesOf("x")));
    ASSERT_FALSE(makeFolder("GameMenu.res", folder).empty());
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {folder + "\\MasterServers.vdf", true},
        {folder + "\\\xF0\x9F\x98\x80 存档.vdf", true},
        {folder + "\\GameMenu.res", false},
        {folder + "\\missing.vdf", false},
        {folder + "\\missing\\MasterServers.vdf", false},
        {std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileExistsWide(c.path), c.exists);
    }
}

TEST(CreateFoldersWithin, MakesWhatIsMissingBelowTheBaseAndNothingElse) {
    const std::string base = makeFolder("create-within");
    ASSERT_FALSE(base.empty());
    const std::string store = base + "\\VirtualStore";
    ASSERT_FALSE(makeFolder("VirtualStore", base).empty());
    // A file sits in the base so one case can meet it on the way down.
    ASSERT_TRUE(writeRaw(base + "\\a-file", bytesOf("x")));
    struct Case {
        const char* name;
        std::string folder;
        bool succeeds;
    };
    // The second case repeats the first, so folders that already exist count as success. Failing
    // cases must carry both a text and a non-zero code. base-2 starts with the same characters as
    // the base and must still be refused, so containment goes by whole components.
    const Case cases[] = {
        {"three levels", store + "\\Program Files (x86)\\反恐 精英\\platform\\config", true},
        {"again, all there", store + "\\Program Files (x86)\\反恐 精英\\platform\\config", true},
        {"the base itself", base, true},
        {"a file in the way", base + "\\a-file\\config", false},
        {"outside the base", scratchRoot() + "\\create-outside\\config", false},
        {"a sibling that only starts like the base", base + "-2\\config", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileResult result = createFoldersWithin(c.folder, base);
        EXPECT_EQ(result.ok, c.succeeds) << result.reason;
        if (c.succeeds) {
            EXPECT_NE(attributesOf(c.folder) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        } else {
            EXPECT_FALSE(result.reason.empty());
            EXPECT_NE(result.code, 0u);
        }
    }
    EXPECT_FALSE(exists(scratchRoot() + "\\create-outside"));
    // The refused cases made nothing, either outside the base or in the look-alike sibling.
    EXPECT_FALSE(exists(base + "-2"));
    // When the base itself is missing, the call fails and does not make the base either.
    EXPECT_FALSE(createFoldersWithin(scratchRoot() + "\\no-base\\x", scratchRoot() + "\\no-base").ok);
    EXPECT_FALSE(exists(scratchRoot() + "\\no-base")) << "a missing base is not made either";
}

// ---------------------------------------------------------------------------
// virtualStoreRoots

TEST(VirtualStoreRoots, AreTheSystemFoldersThatExist) {
    // localAppData is one folder; protectedFolders is a list, each entry an existing folder
    // without a trailing backslash.
    const halvorn::VirtualStoreRoots roots = halvorn::win32::virtualStoreRoots();
    // Whole-string path equality that ignores case.
    auto same = [](const std::string& a, const std::string& b) {
        return CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
    };
    ASSERT_FALSE(roots.localAppData.empty());
    EXPECT_NE(attributesOf(roots.localAppData) & FILE_ATTRIBUTE_DIRECTORY, 0u) << roots.localAppData;
    EXPECT_NE(roots.localAppData.back(), '\\');
    // The test may read the environment; the program must not.
    EXPECT_TRUE(same(roots.localAppData, environment("LOCALAPPDATA"))) << roots.localAppData;

    // The Windows folder comes from the system; the rest come from the environment, which the test
    // may read.
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // A 32-bit program on 64-bit Windows must find the native Program
    // Files too, which its own known-folder ids do not name.
    const std::string expected[] = {narrow(windows), environment("ProgramFiles"), environment("ProgramData"),
                                    environment("ProgramFiles(x86)"), environment("ProgramW6432")};
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    // Under WoW64 the two Program Files folders must differ, or the loop below could pass with
    // only the 32-bit one in the list.
    if (wow64) {
        ASSERT_FALSE(environment("ProgramW6432").empty()) << "a WoW64 process without %ProgramW6432%";
        ASSERT_FALSE(same(environment("ProgramW6432"), environment("ProgramFiles")))
            << "under WoW64 the native Program Files differs from the 32-bit one";
    }
    for (const std::string& folder : expected) {
        // A variable the system does not set, such as ProgramFiles(x86) on a 32-bit system, is
        // skipped.
        if (folder.empty()) continue;
        bool found = false;
        for (const std::string& root : roots.protectedFolders) found = found || same(root, folder);
        EXPECT_TRUE(found) << folder << " is not among the protected folders";
    }
    for (const std::string& root : roots.protectedFolders) {
        EXPECT_NE(root.back(), '\\') << root;
        EXPECT_NE(attributesOf(root) & FILE_ATTRIBUTE_DIRECTORY, 0u) << root;
    }
}

// ---------------------------------------------------------------------------
// Listing, attributes, new files and the clock, for the health check

using ListFolder = CodePage936;

TEST_F(ListFolder, FilesByLongNameAndFoldersWithoutTheRest) {
    const std::string folder = makeFolder("list");
    ASSERT_FALSE(folder.empty());
    // hook.asix and x.cfgx must not match *.asi and *.cfg: only the full long name may decide, not
    // a shortened three-letter extension.
    for (const char* name : {"opengl.cfg", "d3d.CFG", "notes.txt", "反恐.cfg", "hid.cfg", "hook.asi", "hook.asix",
                             "x.cfgx"})
        ASSERT_TRUE(writeRaw(folder + "\\" + name, bytesOf("x")));
    // Hidden and system, and it must still be listed.
    ASSERT_TRUE(giveAttributes(folder + "\\hid.cfg", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Folders, one with a .cfg name, which the file listing must leave out.
    for (const char* name : {"sub.cfg", "20261213-101500", "备份"}) ASSERT_FALSE(makeFolder(name, folder).empty());

    using Names = std::vector<std::string>;
    // Matching ignores case (d3d.CFG, and *.ASI finding hook.asi) and includes hidden files.
    // Results are sorted by their bytes, which puts the Chinese name last.
    EXPECT_EQ(listFilesMatching(folder, "*.cfg"), (Names{"d3d.CFG", "hid.cfg", "opengl.cfg", "反恐.cfg"}));
    // A trailing backslash on the folder is accepted.
    EXPECT_EQ(listFilesMatching(folder + "\\", "*.ASI"), (Names{"hook.asi"}));
    EXPECT_EQ(listFilesMatching(folder, "userconfig.cfg"), Names{});
    EXPECT_EQ(listFilesMatching(folder + "\\missing", "*"), Names{});
    // An empty folder path lists nothing rather than failing.
    EXPECT_EQ(listFilesMatching(std::string(), "*"), Names{});
    // Folders only, sorted the same way.
    EXPECT_EQ(listSubfolders(folder), (Names{"20261213-101500", "sub.cfg", "备份"}));
    EXPECT_EQ(listSubfolders(folder + "\\备份"), Names{});
    // A file given as the folder lists nothing.
    EXPECT_EQ(listSubfolders(folder + "\\opengl.cfg"), Names{});
}

using FileAttributesOf = CodePage936;

TEST_F(FileAttributesOf, AreSetAndReadAsGivenAndTheRestIsKept) {
    const std::string folder = makeFolder("attributes");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\反恐精英.cfg";
    ASSERT_TRUE(writeRaw(path, bytesOf("connect 1.2.3.4\r\n")));
    // Archive is set first so each case can check that it survives.
    ASSERT_TRUE(giveAttributes(path, FILE_ATTRIBUTE_ARCHIVE));
    struct Case {
        FileAttributes wanted;
        DWORD expected;
    };
    // As the expected masks show, the first three fields are read-only, hidden and system; the
    // fourth stays false in every case. The last case clears all three.
    const Case cases[] = {
        {{true, false, false, false}, FILE_ATTRIBUTE_READONLY},
        {{false, true, true, false}, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {{true, true, true, false}, kStubborn},
        {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const FileResult result = setFileAttributesOf(path, c.wanted);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(attributesOf(path) & kStubborn, c.expected);
        EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_ARCHIVE, 0u) << "other attributes stay";
        const std::optional<FileAttributes> read = fileAttributesOf(path);
        ASSERT_TRUE(read.has_value());
        // What is read back equals what was set.
        EXPECT_EQ(*read, c.wanted);
    }
    EXPECT_TRUE(sameBytes(readRaw(path), bytesOf("connect 1.2.3.4\r\n")));

    // A folder gives no attributes, and neither does a missing file; setting them on the missing
    // file fails as not found.
    EXPECT_FALSE(fileAttributesOf(folder).has_value()) << "a folder is no file";
    EXPECT_FALSE(fileAttributesOf(folder + "\\missing.cfg").has_value());
    EXPECT_TRUE(reasonIsOneOf(setFileAttributesOf(folder + "\\missing.cfg", {true, false, false, false}),
                              {ERROR_FILE_NOT_FOUND}));
    // Setting attributes on a folder fails with ERROR_DIRECTORY and does not make the folder
    // read-only.
    EXPECT_TRUE(reasonIsOneOf(setFileAttributesOf(folder, {true, false, false, false}), {ERROR_DIRECTORY}));
    EXPECT_EQ(attributesOf(folder) & FILE_ATTRIBUTE_READONLY, 0u);
}

using CreateNewFile = CodePage936;

TEST_F(CreateNewFile, WritesExactlyANewFileAndNeverOneThatIsThere) {
    const std::string folder = makeFolder("create-new");
    ASSERT_FALSE(folder.empty());
    const std::string backup = makeFolder("备份", folder);
    ASSERT_FALSE(backup.empty());
    const Bytes content = patternBytes((1u << 20) + 3, 17);  // more than one write
    const std::string path = backup + "\\反恐.cfg";

    // The third argument is the base the new file must stay within.
    const FileResult created = createNewFileWith(path, content, folder);
    ASSERT_TRUE(created.ok) << created.reason;
    EXPECT_TRUE(sameBytes(readRaw(path), content));
    // New files carry none of the three attributes.
    EXPECT_EQ(attributesOf(path) & kStubborn, 0u);
    // Empty content makes a zero-byte file.
    ASSERT_TRUE(createNewFileWith(backup + "\\empty.cfg", Bytes(), folder).ok);
    EXPECT_TRUE(sameBytes(readRaw(backup + "\\empty.cfg"), Bytes()));

    // A second time, over a read-only copy, over a folder: all refused, all as they were.
    EXPECT_TRUE(reasonIsOneOf(createNewFileWith(path, bytesOf("other"), folder), {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}));
    // The refused call left the first content in place.
    EXPECT_TRUE(sameBytes(readRaw(path), content));
    ASSERT_TRUE(giveAttributes(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(reasonIsOneOf(createNewFileWith(path, bytesOf("other"), folder), {ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}));
    EXPECT_TRUE(sameBytes(readRaw(path), content));
    // A path naming a folder is refused, and the folder stays a folder.
    EXPECT_FALSE(createNewFileWith(backup, bytesOf("other"), folder).ok);
    EXPECT_NE(attributesOf(backup) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // A missing parent is not created; the call fails as path not found.
    EXPECT_TRUE(reasonIsOneOf(createNewFileWith(folder + "\\missing\\x.cfg", bytesOf("x"), folder), {ERROR_PATH_NOT_FOUND}));
    EXPECT_FALSE(exists(folder + "\\missing")) << "no folder is made";
    EXPECT_FALSE(createNewFileWith(folder + "\\", bytesOf("x"), folder).ok);
    // Nothing else appeared in either folder.
    EXPECT_EQ(listFolder(folder), std::set<std::string>{"备份"});
    EXPECT_EQ(listFolder(backup), (std::set<std::string>{"empty.cfg", "反恐.cfg"}));
}

TEST(LocalTimeStamp, IsTheLocalTimeAsDigits) {
    // Formats a SYSTEMTIME in the stamp's own shape: a four-digit year, then two digits for each
    // other field, with a hyphen between date and time.
    auto format = [](const SYSTEMTIME& t) {
        char text[32];
        std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond);
        return std::string(text);
    };
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    const std::string stamp = localTimeStamp();
    GetLocalTime(&after);
    // Eight digits, a hyphen and six digits.
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    // Fixed-width digits compare as strings in time order, so the stamp must lie between the two
    // readings taken around the call.
    EXPECT_LE(format(before), stamp);
    EXPECT_LE(stamp, format(after));
}

// ---------------------------------------------------------------------------
// The health check's cleaning and undo over real files: the new operations
// together, with Chinese names, attributes and a file the game holds.

using HealthCheckOnDisk = CodePage936;

TEST_F(HealthCheckOnDisk, CleansAroundAHeldFileAndUndoesByteForByteWithAttributes) {
    const std::string root = makeFolder("health");
    ASSERT_FALSE(root.empty());
    const std::string game = makeFolder("反恐 精英", root);
    const std::string program = makeFolder("程序", root);
    ASSERT_FALSE(game.empty());
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(makeFolder("cstrike", game).empty());
    ASSERT_FALSE(makeFolder("hw", game + "\\cstrike").empty());
    const std::string autoexec = game + "\\cstrike\\autoexec.cfg";
    const std::string opengl = game + "\\cstrike\\hw\\opengl.cfg";
    // GBK in a comment the cleaning must keep.
    const Bytes autoexecBytes = bytesOf("echo hi\r\nconnect 1.2.3.4:27015\r\n// \xB7\xB4\xBF\xD6\r\n");
    const Bytes openglBytes = bytesOf("gl_vsync 0\nconnect 2.3.4.5\n");
    ASSERT_TRUE(writeRaw(autoexec, autoexecBytes));
    ASSERT_TRUE(writeRaw(opengl, openglBytes));
    // The file to be cleaned is read-only, hidden and system; the undo must put these back.
    ASSERT_TRUE(giveAttributes(autoexec, kStubborn));
    // Works on real files, with the program folder as the place where backups go.
    halvorn::testing::FilesOnlyPlatform platform(program);

    const halvorn::health::Scan scan = halvorn::health::scanGameFolder(platform, game);
    // One finding per connect line, in autoexec and in opengl; the second finding is opengl's.
    ASSERT_EQ(scan.findings.size(), 2u);
    EXPECT_EQ(scan.findings[1].file, "cstrike\\hw\\opengl.cfg");
    // Held after the scan, so only the cleaning meets the held file.
    auto holder = std::make_unique<HeldFile>(opengl);
    ASSERT_TRUE(holder->held()) << holder->problem();

    // Both findings are chosen, by index.
    const halvorn::health::CleaningOutcome cleaned = halvorn::health::cleanFindings(platform, scan, {0, 1});

    ASSERT_EQ(cleaned.files.size(), 2u);
    EXPECT_TRUE(cleaned.files[0].ok) << cleaned.files[0].reason;
    // FileResult::failure repackages the file's result so reasonIsOneOf can check it; either code
    // is accepted for the held file.
    EXPECT_TRUE(reasonIsOneOf(FileResult::failure(cleaned.files[1].reason, cleaned.files[1].code),
                              {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}));
    // Only autoexec counts as cleaned.
    EXPECT_EQ(cleaned.removed(), 1);
    // The connect line is gone; the line before it and the GBK comment stay byte for byte, and the
    // attributes are cleared.
    EXPECT_TRUE(sameBytes(readRaw(autoexec), bytesOf("echo hi\r\n// \xB7\xB4\xBF\xD6\r\n")));
    EXPECT_EQ(attributesOf(autoexec) & kStubborn, 0u);
    EXPECT_TRUE(holder->release());
    EXPECT_TRUE(sameBytes(readRaw(opengl), openglBytes)) << "the held file is as it was";

    // Backups go below the program folder, one folder per cleaning.
    const std::string backups = program + "\\备份";
    const std::set<std::string> folders = listFolder(backups);
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = backups + "\\" + *folders.begin();
    EXPECT_EQ(cleaned.backupFolder, folder);
    // The backup holds autoexec's bytes from before the cleaning, at its path below the game
    // folder.
    EXPECT_TRUE(sameBytes(readRaw(folder + "\\cstrike\\autoexec.cfg"), autoexecBytes));
    EXPECT_TRUE(halvorn::health::canUndoLastCleaning(platform, game));

    const halvorn::health::UndoOutcome undone = halvorn::health::undoLastCleaning(platform, game, {});
    // One file is put back, because only autoexec was changed.
    ASSERT_EQ(undone.files.size(), 1u);
    EXPECT_TRUE(undone.files[0].ok) << undone.files[0].reason;
    EXPECT_TRUE(sameBytes(readRaw(autoexec), autoexecBytes));
    EXPECT_EQ(attributesOf(autoexec) & kStubborn, kStubborn) << "read-only, hidden and system are back";
    EXPECT_FALSE(undone.backupFolder.empty());
    // The undo also backs up the cleaned state, in a backup folder of its own.
    EXPECT_TRUE(sameBytes(readRaw(undone.backupFolder + "\\cstrike\\autoexec.cfg"),
                          bytesOf("echo hi\r\n// \xB7\xB4\xBF\xD6\r\n")));
    // There is nothing more to undo, and two backup folders now exist.
    EXPECT_FALSE(halvorn::health::canUndoLastCleaning(platform, game));
    EXPECT_EQ(listFolder(backups).size(), 2u);
}

// Removes a folder this test made, with everything in it.
void removeTree(const std::string& folder) {
    for (const std::string& name : listFolder(folder)) {
        const std::string path = folder + "\\" + name;
        if (attributesOf(path) & FILE_ATTRIBUTE_DIRECTORY) {
            removeTree(path);
        } else {
            SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(widen(path).c_str());
        }
    }
    RemoveDirectoryW(widen(folder).c_str());
}

TEST_F(HealthCheckOnDisk, AGameUnderProgramFilesIsCleanedInTheCopyWindowsKeepsForIt) {
    // The game is made in the real Program Files, and its VirtualStore copy under localAppData.
    const std::string programFiles = environment("ProgramFiles");
    const halvorn::VirtualStoreRoots roots = halvorn::win32::virtualStoreRoots();
    ASSERT_FALSE(programFiles.empty());
    ASSERT_FALSE(roots.localAppData.empty());
    // The process id keeps concurrent runs apart.
    const std::string name = "反恐精英-" + std::to_string(GetCurrentProcessId());
    const std::string game = programFiles + "\\" + name;
    // The VirtualStore path mirrors the game path without its drive: substr(2) drops the drive
    // letter and colon, so C:\Program Files\name becomes ...\VirtualStore\Program Files\name.
    const std::string store = roots.localAppData + "\\VirtualStore" + programFiles.substr(2) + "\\" + name;
    // Removes both trees when the test ends, even when an ASSERT returns early.
    struct Cleanup {
        std::string a, b;
        ~Cleanup() {
            removeTree(a);
            removeTree(b);
        }
    } cleanup{game, store};
    ASSERT_TRUE(createFoldersWithin(game + "\\cstrike", programFiles).ok);
    ASSERT_TRUE(createFoldersWithin(store + "\\cstrike", roots.localAppData).ok);
    const Bytes inGame = bytesOf("sensitivity 2\r\n");
    // Only the store copy has the bind line; the game copy holds just the first line.
    const Bytes inStore = bytesOf("sensitivity 2\r\nbind F1 \"connect 1.2.3.4:27015\"\r\n");
    ASSERT_TRUE(writeRaw(game + "\\cstrike\\userconfig.cfg", inGame));
    ASSERT_TRUE(writeRaw(store + "\\cstrike\\userconfig.cfg", inStore));
    const std::string program = makeFolder("health-program-files");
    ASSERT_FALSE(program.empty());
    halvorn::testing::FilesOnlyPlatform platform(program);

    const halvorn::health::Scan scan = halvorn::health::scanGameFolder(platform, game);
    ASSERT_EQ(scan.findings.size(), 1u);
    // The finding is in the copy Windows keeps for the game, and is reported under the game's
    // relative path.
    EXPECT_TRUE(scan.findings[0].virtualStoreCopy);
    EXPECT_EQ(scan.findings[0].file, "cstrike\\userconfig.cfg");
    // A header line, then one line per finding: the file marked as the VirtualStore copy, the line
    // number, the content and an explanation.
    EXPECT_EQ(halvorn::health::reportText(scan),
              "文件 | 行 | 内容 | 说明\r\n"
              "cstrike\\userconfig.cfg（VirtualStore） | 2 | bind F1 \"connect 1.2.3.4:27015\" | 按 F1 时连接 1.2.3.4:27015\r\n");

    const halvorn::health::CleaningOutcome cleaned = halvorn::health::cleanFindings(platform, scan, {0});
    EXPECT_EQ(cleaned.removed(), 1);
    // The store copy is cleaned down to the game copy's bytes, and the game copy is untouched.
    EXPECT_TRUE(sameBytes(readRaw(store + "\\cstrike\\userconfig.cfg"), inGame));
    EXPECT_TRUE(sameBytes(readRaw(game + "\\cstrike\\userconfig.cfg"), inGame));
    // The store copy as it was is backed up below a VirtualStore folder in the backup.
    EXPECT_TRUE(sameBytes(readRaw(cleaned.backupFolder + "\\VirtualStore\\cstrike\\userconfig.cfg"), inStore));

    EXPECT_EQ(halvorn::health::undoLastCleaning(platform, game, {}).files.size(), 1u);
    // Undo puts the store copy back.
    EXPECT_TRUE(sameBytes(readRaw(store + "\\cstrike\\userconfig.cfg"), inStore));
}

// ---------------------------------------------------------------------------
// Brief locks: a holder that lets go within the patience is waited for

struct BriefHoldCase {
    // How long hold_file.exe keeps the file, and whether the operation is expected to outlast the
    // hold.
    const char* name;
    int holdMs;
    bool succeeds;
};

class BriefHold : public ::testing::TestWithParam<BriefHoldCase> {};

TEST_P(BriefHold, AReplaceOrDeleteWaitsOutAShortHoldButNotALongOne) {
    const BriefHoldCase& c = GetParam();
    const std::string folder = makeFolder(std::string("brief-hold-") + c.name);
    ASSERT_FALSE(folder.empty());
    const std::string list = folder + "\\MasterServers.vdf";
    const std::string menu = folder + "\\GameMenu.res";
    const Bytes oldContent = bytesOf("old list");
    const Bytes newContent = bytesOf("new list");
    ASSERT_TRUE(writeRaw(list, oldContent));
    ASSERT_TRUE(writeRaw(menu, bytesOf("menu")));

    {
        // The second argument makes the helper let go by itself.
        HeldFile holder(list, c.holdMs);
        ASSERT_TRUE(holder.held()) << holder.problem();
        const ULONGLONG started = GetTickCount64();
        const FileResult replaced = replaceFileAtomically(list, newContent, folder);
        const ULONGLONG took = GetTickCount64() - started;
        if (c.succeeds) {
            EXPECT_TRUE(replaced.ok) << replaced.reason;
            EXPECT_TRUE(sameBytes(readRaw(list), newContent));
        } else {
            EXPECT_TRUE(reasonIsOneOf(replaced, {ERROR_SHARING_VIOLATION}));
            EXPECT_TRUE(sameBytes(readRaw(list), oldContent));
        }
        // Not a timing test: only that the patience has a bound at all.
        EXPECT_LT(took, 4000u) << "the retries went on far past their patience";
        holder.release();
    }
    {
        // The same again, for a delete.
        HeldFile holder(menu, c.holdMs);
        ASSERT_TRUE(holder.held()) << holder.problem();
        const FileResult deleted = deleteFileForcibly(menu, folder);
        EXPECT_EQ(deleted.ok, c.succeeds) << deleted.reason;
        EXPECT_EQ(exists(menu), !c.succeeds);
        if (!c.succeeds) {
            EXPECT_TRUE(reasonIsOneOf(deleted, {ERROR_SHARING_VIOLATION}));
        }
        holder.release();
    }
    // The list always stays; the menu stays only where its delete was refused.
    std::set<std::string> left = {"MasterServers.vdf"};
    if (!c.succeeds) left.insert("GameMenu.res");
    EXPECT_EQ(listFolder(folder), left) << "no temporary file may stay";
}

// A 300 ms hold must be waited out and a 5 s hold must not, so the patience lies between the two.
const BriefHoldCase kBriefHolds[] = {
    {"Antivirus300ms", 300, true},
    {"Game5s", 5000, false},
};

INSTANTIATE_TEST_SUITE_P(Holds, BriefHold, ::testing::ValuesIn(kBriefHolds),
                         [](const ::testing::TestParamInfo<BriefHoldCase>& info) {
                             return std::string(info.param.name);
                         });

// The spy is a plain function, so it counts through globals: the path to watch and the number of
// opens.
std::wstring countedPath;
int opensCounted = 0;

bool countOpens(const std::wstring& path, unsigned long, unsigned long) {
    // Only opens of the watched path count, compared ignoring case.
    if (CompareStringOrdinal(path.c_str(), -1, countedPath.c_str(), -1, TRUE) == CSTR_EQUAL) ++opensCounted;
    // Never reports anything as a link.
    return false;
}

TEST(BriefHoldPatience, EndsAtItsDeadlineAndEachFileGetsItsOwn) {
    // Once the deadline has passed, a held file gets one try and no more;
    // a delete given the usual patience from now (each file its own) tries
    // again within it.
    const std::string folder = makeFolder("patience");
    ASSERT_FALSE(folder.empty());
    const std::string menu = folder + "\\GameMenu.res";
    ASSERT_TRUE(writeRaw(menu, bytesOf("menu")));
    // Held with no time limit, so every try below fails.
    HeldFile holder(menu);
    ASSERT_TRUE(holder.held()) << holder.problem();
    countedPath = widen(menu);
    halvorn::win32::setOpenSpyForTests(countOpens);

    opensCounted = 0;
    // The third argument is a deadline on GetTickCount64; passing the current tick means the
    // deadline has already passed.
    EXPECT_FALSE(deleteFileForcibly(menu, folder, GetTickCount64()).ok);
    EXPECT_EQ(opensCounted, 1) << "tried again although the event's patience was used up";

    opensCounted = 0;
    // lockPatienceFromNow gives a fresh deadline, so the layer retries; more than two opens shows
    // that it did.
    EXPECT_FALSE(deleteFileForcibly(menu, folder, halvorn::win32::lockPatienceFromNow()).ok);
    EXPECT_GT(opensCounted, 2) << "a held file was not tried again within the patience";

    // The next file's patience does not depend on what the last one used.
    opensCounted = 0;
    // With no deadline given, the delete starts a patience of its own.
    EXPECT_FALSE(deleteFileForcibly(menu, folder).ok);
    EXPECT_GT(opensCounted, 2) << "the second file of a tick got no patience of its own";
    halvorn::win32::setOpenSpyForTests(nullptr);
    EXPECT_TRUE(holder.release());
}

TEST(ReplaceFileLeftovers, OurTemporariesOfThatFileGoAndNothingElse) {
    const std::string folder = makeFolder("leftovers");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "\\MasterServers.vdf";
    ASSERT_TRUE(writeRaw(path, bytesOf("old")));
    // Temporaries of this file, named name.halvorn-N-N.tmp, one of them read-only: both must go.
    const std::string ours[] = {"MasterServers.vdf.halvorn-4242-1.tmp", "MasterServers.vdf.halvorn-7-19.tmp"};
    // A bare .tmp, another file's temporary, and a name that merely contains the marker: all must
    // stay.
    const std::string others[] = {"MasterServers.vdf.tmp", "sc.ini.halvorn-4242-1.tmp", "backup.halvorn-1-1.tmp"};
    for (const std::string& name : ours) ASSERT_TRUE(writeRaw(folder + "\\" + name, bytesOf("half")));
    ASSERT_TRUE(giveAttributes(folder + "\\" + ours[1], FILE_ATTRIBUTE_READONLY));
    for (const std::string& name : others) ASSERT_TRUE(writeRaw(folder + "\\" + name, bytesOf("keep")));

    const FileResult result = replaceFileAtomically(path, bytesOf("new"), folder);
    ASSERT_TRUE(result.ok) << result.reason;
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert("MasterServers.vdf");
    // Only the others and the target remain, with no temporary of this replace.
    EXPECT_EQ(listFolder(folder), expected);
}

// ---------------------------------------------------------------------------
// Reparse points. Wine makes none (a Unix symlink is followed and carries no
// attribute), so what is checked here is that every item is opened as
// itself, and that an item the system reports as a reparse point stops the
// operation; the decision over the attributes is tested natively.

struct OpenSeen {
    // One open a spy saw: the path as the layer passed it, the access asked for, and the flags.
    std::wstring path;
    unsigned long access, flags;
};
// Every open the spies have seen since the last clear.
std::vector<OpenSeen> opensSeen;
std::wstring pretendReparse;  // the item the spy reports as a reparse point

// Records each open. Returning true makes the layer treat that item as a reparse point.
bool spyOnOpens(const std::wstring& path, unsigned long access, unsigned long flags) {
    opensSeen.push_back({path, access, flags});
    return !pretendReparse.empty() &&
           CompareStringOrdinal(path.c_str(), -1, pretendReparse.c_str(), -1, TRUE) == CSTR_EQUAL;
}

class ReparsePoints : public ::testing::Test {
protected:
    // Clears spy state left by earlier tests before installing the spy.
    void SetUp() override {
        opensSeen.clear();
        pretendReparse.clear();
        halvorn::win32::setOpenSpyForTests(spyOnOpens);
        // The folder is named after the test, so each test of the fixture gets its own tree.
        game = makeFolder(std::string("reparse-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(game.empty());
        ASSERT_FALSE(makeFolder("platform", game).empty());
        ASSERT_FALSE(makeFolder("config", game + "\\platform").empty());
        list = game + "\\platform\\config\\MasterServers.vdf";
        ASSERT_TRUE(writeRaw(list, bytesOf("old")));
    }
    // The spy is removed even when the test failed.
    void TearDown() override { halvorn::win32::setOpenSpyForTests(nullptr); }

    // Finds the first recorded open of a path, compared ignoring case; null if it was never
    // opened.
    const OpenSeen* seen(const std::string& path) const {
        for (const OpenSeen& open : opensSeen)
            if (CompareStringOrdinal(open.path.c_str(), -1, widen(path).c_str(), -1, TRUE) == CSTR_EQUAL) return &open;
        return nullptr;
    }

    std::string game, list;
};

TEST_F(ReparsePoints, EveryItemBelowTheGameFolderIsOpenedAsItself) {
    // Each item below the game folder must be opened with FILE_FLAG_OPEN_REPARSE_POINT, so that a
    // link is opened as itself rather than followed.
    ASSERT_TRUE(replaceFileAtomically(list, bytesOf("new"), game).ok);
    for (const std::string& item : {game + "\\platform", game + "\\platform\\config", list}) {
        SCOPED_TRACE(item);
        const OpenSeen* open = seen(item);
        ASSERT_NE(open, nullptr) << "not checked";
        EXPECT_NE(open->flags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
    }
    EXPECT_EQ(seen(game), nullptr) << "the chosen folder may itself be a junction";

    opensSeen.clear();
    // The delete is checked the same way, and its open must also ask for DELETE access.
    ASSERT_TRUE(deleteFileForcibly(list, game).ok);
    const OpenSeen* open = seen(list);
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->flags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
    EXPECT_NE(open->access & DELETE, 0u) << "deleted by the handle that was checked";
    EXPECT_FALSE(exists(list));
}

TEST_F(ReparsePoints, AnItemThatIsOneStopsTheOperationAndTouchesNothing) {
    // Each item in turn is reported as a link: the two folders and the file itself.
    const std::string items[] = {game + "\\platform", game + "\\platform\\config", list};
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        pretendReparse = widen(item);
        const FileResult replaced = replaceFileAtomically(list, bytesOf("new"), game);
        EXPECT_FALSE(replaced.ok);
        // The code is 4395 whichever item it is, and the reason names the item and contains the
        // word for link.
        EXPECT_EQ(replaced.code, 4395u);
        EXPECT_NE(replaced.reason.find(item), std::string::npos) << replaced.reason;
        EXPECT_NE(replaced.reason.find("链接"), std::string::npos) << replaced.reason;
        // Nothing changed: the old bytes stand and no temporary file is left.
        EXPECT_TRUE(sameBytes(readRaw(list), bytesOf("old")));
        EXPECT_EQ(listFolder(game + "\\platform\\config"), std::set<std::string>{"MasterServers.vdf"});

        const FileResult deleted = deleteFileForcibly(list, game);
        EXPECT_FALSE(deleted.ok);
        EXPECT_EQ(deleted.code, 4395u);
        EXPECT_TRUE(exists(list));
    }
}

// Folders held while an operation works below them, the final path of what
// it opens, its temporary files' names, and who may write a backup.

std::wstring heldRenameFrom, heldRenameTo;  // a folder the spy tries to rename
// ERROR_SUCCESS means no rename has been tried yet, 0xFFFFFFFF that one went through, and anything
// else is the error it met.
DWORD heldRenameError = ERROR_SUCCESS;      // what that rename gave
// Opens of this layer's temporary files, recognised by the .halvorn- marker.
std::vector<OpenSeen> temporariesSeen;

// While the operation holds its folders (it opens the file itself after
// them), another handle tries to rename one of them away.
bool renameWhileHeld(const std::wstring& path, unsigned long access, unsigned long flags) {
    opensSeen.push_back({path, access, flags});
    // Temporaries are also collected on their own, for the naming test.
    if (path.find(L".halvorn-") != std::wstring::npos) temporariesSeen.push_back({path, access, flags});
    // Tries once per operation, and only on an open strictly below the folder: the path must be
    // longer than the folder plus a separator, and its first folder-length characters must match
    // the folder, ignoring case.
    if (!heldRenameFrom.empty() && heldRenameError == ERROR_SUCCESS && path.size() > heldRenameFrom.size() + 1 &&
        CompareStringOrdinal(path.c_str(), static_cast<int>(heldRenameFrom.size()), heldRenameFrom.c_str(), -1,
                             TRUE) == CSTR_EQUAL) {
        // Flags 0: a plain rename within the same volume.
        if (MoveFileExW(heldRenameFrom.c_str(), heldRenameTo.c_str(), 0)) {
            heldRenameError = 0xFFFFFFFF;  // it moved: nothing held it
            // Moved straight back so the operation can continue and the test can report the
            // result.
            MoveFileExW(heldRenameTo.c_str(), heldRenameFrom.c_str(), 0);
        } else {
            heldRenameError = GetLastError();
        }
    }
    return false;
}

// The same tree as ReparsePoints, with the rename-trying spy in place of the plain recorder.
class HeldFolders : public ReparsePoints {
protected:
    void SetUp() override {
        ReparsePoints::SetUp();
        heldRenameError = ERROR_SUCCESS;
        temporariesSeen.clear();
        halvorn::win32::setOpenSpyForTests(renameWhileHeld);
    }
};

TEST_F(HeldFolders, NoFolderOnThePathCanBeRenamedWhileAnOperationWorks) {
    // The chosen folder, and each folder below it on the way to the file.
    for (const std::string& folder : {game, game + "\\platform", game + "\\platform\\config"}) {
        SCOPED_TRACE(folder);
        // Each folder in turn is the one the spy tries to move away.
        heldRenameFrom = widen(folder);
        heldRenameTo = widen(folder + "-moved");
        heldRenameError = ERROR_SUCCESS;
        ASSERT_TRUE(replaceFileAtomically(list, bytesOf("new"), game).ok);
        // The rename must have met a sharing violation, showing the folder was held while the
        // operation worked below it.
        EXPECT_EQ(heldRenameError, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "renamed while held";

        heldRenameError = ERROR_SUCCESS;
        ASSERT_TRUE(deleteFileForcibly(list, game).ok);
        EXPECT_EQ(heldRenameError, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "renamed while held";
        // The delete removed the file, so it is written again for the next round.
        ASSERT_TRUE(writeRaw(list, bytesOf("old")));
    }
    // Held to be listed, each opened as itself.
    for (const std::string& folder : {game + "\\platform", game + "\\platform\\config"}) {
        const OpenSeen* open = seen(folder);
        ASSERT_NE(open, nullptr) << folder;
        // Folders are held with list access, opened as folders and as themselves.
        EXPECT_NE(open->access & FILE_LIST_DIRECTORY, 0u) << folder;
        EXPECT_EQ(open->flags & (FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT),
                  static_cast<unsigned long>(FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    }
    // And let go afterwards.
    ASSERT_TRUE(MoveFileExW(widen(game + "\\platform").c_str(), widen(game + "\\platform-moved").c_str(), 0));
    // The round trip succeeds once every operation is over, so no folder handle is left open.
    ASSERT_TRUE(MoveFileExW(widen(game + "\\platform-moved").c_str(), widen(game + "\\platform").c_str(), 0));
}

TEST_F(HeldFolders, AFolderAnotherProgramHoldsForDeletionIsNotGoneThrough) {
    // As a program in the middle of renaming the folder holds it.
    HANDLE renaming = CreateFileW(widen(game + "\\platform").c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A handle with DELETE access on the platform folder, sharing everything.
    ASSERT_NE(renaming, INVALID_HANDLE_VALUE);
    // The deadline is now, so each call gets one try and no waiting.
    const FileResult replaced = replaceFileAtomically(list, bytesOf("new"), game, GetTickCount64());
    const FileResult deleted = deleteFileForcibly(list, game, GetTickCount64());
    CloseHandle(renaming);
    // Both refuse with a sharing violation and change nothing.
    EXPECT_TRUE(reasonIsOneOf(replaced, {ERROR_SHARING_VIOLATION}));
    EXPECT_TRUE(reasonIsOneOf(deleted, {ERROR_SHARING_VIOLATION}));
    EXPECT_TRUE(sameBytes(readRaw(list), bytesOf("old")));
    EXPECT_EQ(listFolder(game + "\\platform\\config"), std::set<std::string>{"MasterServers.vdf"});
}

TEST_F(HeldFolders, TemporaryFilesGetNamesNobodyCanGuessAndFollowNoLink) {
    // Three replaces, with one temporary each.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(replaceFileAtomically(list, bytesOf("new"), game).ok);
    ASSERT_EQ(temporariesSeen.size(), 3u);
    std::set<std::wstring> names;
    std::vector<std::wstring> randoms;
    for (const OpenSeen& made : temporariesSeen) {
        const std::wstring name = made.path.substr(made.path.find_last_of(L'\\') + 1);
        names.insert(name);
        // Cuts out what lies between .halvorn- and .tmp: it starts 9 characters past the marker
        // and runs for the rest minus those 9 and the 4 of .tmp. For MasterServers.vdf.halvorn-<32
        // hex>.tmp, 62 characters with the marker at 17, the length is 62-17-13 = 32.
        const std::wstring random = name.substr(name.find(L".halvorn-") + 9, name.size() - name.find(L".halvorn-") - 13);
        EXPECT_EQ(random.size(), 32u) << narrow(name);
        EXPECT_EQ(random.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << narrow(name);
        // Temporary files are opened as themselves too.
        EXPECT_NE(made.flags & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
        randoms.push_back(random);
    }
    EXPECT_EQ(names.size(), 3u) << "each replace a name of its own";
    // Not a process number and a counter: random names differ almost
    // everywhere (two share a digit at a place one time in sixteen).
    for (std::size_t a = 0; a < randoms.size(); ++a)
        for (std::size_t b = a + 1; b < randoms.size(); ++b) {
            std::size_t same = 0;
            for (std::size_t i = 0; i < randoms[a].size() && i < randoms[b].size(); ++i) same += randoms[a][i] == randoms[b][i];
            // Two names may share at most 15 of their 32 places.
            EXPECT_LT(same, 16u) << narrow(randoms[a]) << " " << narrow(randoms[b]);
        }
    // Every temporary is gone.
    EXPECT_EQ(listFolder(game + "\\platform\\config"), std::set<std::string>{"MasterServers.vdf"});
}

TEST(FinalPaths, AChosenFolderReachedThroughAnotherDriveLetterStillWorks) {
    // A drive that shows the scratch folder, as a SUBST drive shows a
    // folder: the chosen folder's own final path is resolved once, so the
    // files below compare against where it really lies.
    const std::string drive = environment("HALVORN_SUBST_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "drive s: is held by another run";
    const std::string game = makeFolder("final-subst");
    ASSERT_FALSE(game.empty());
    ASSERT_FALSE(makeFolder("cstrike", game).empty());
    ASSERT_TRUE(writeRaw(game + "\\cstrike\\autoexec.cfg", bytesOf("connect 1.2.3.4\n")));
    // The chosen folder, as seen through the drive.
    const std::string chosen = drive + "\\final-subst";
    ASSERT_TRUE(exists(chosen + "\\cstrike\\autoexec.cfg")) << "the drive does not show the scratch folder";

    // The chosen folder and then the drive root serve as the base.
    for (const std::string& within : {chosen, drive + "\\"}) {
        SCOPED_TRACE(within);
        const FileResult replaced = replaceFileAtomically(chosen + "\\cstrike\\autoexec.cfg", bytesOf("echo hi\n"), within);
        EXPECT_TRUE(replaced.ok) << replaced.reason;
        // The write lands in the real folder behind the drive.
        EXPECT_TRUE(sameBytes(readRaw(game + "\\cstrike\\autoexec.cfg"), bytesOf("echo hi\n")));
        const FileResult deleted = deleteFileForcibly(chosen + "\\cstrike\\autoexec.cfg", within);
        EXPECT_TRUE(deleted.ok) << deleted.reason;
        EXPECT_FALSE(exists(game + "\\cstrike\\autoexec.cfg"));
        // The file is restored for the next round.
        ASSERT_TRUE(writeRaw(game + "\\cstrike\\autoexec.cfg", bytesOf("connect 1.2.3.4\n")));
    }
}

TEST(FinalPaths, AFolderThatLeadsElsewhereIsNotGoneThrough) {
    // run-under-wine.sh made linked-game\cstrike a Linux link to
    // "elsewhere". Wine follows it; whether it shows it as a reparse point
    // (Wine 8 here does, for a link outside the prefix) or not, what the
    // operation opens is not below the chosen folder, and nothing is done.
    const std::string game = scratchRoot() + "\\linked-game";
    const std::string elsewhere = scratchRoot() + "\\elsewhere";
    // Written to the link's target directly; the same file is then looked for through the link.
    ASSERT_TRUE(writeRaw(elsewhere + "\\autoexec.cfg", bytesOf("kept\n")));
    ASSERT_TRUE(exists(game + "\\cstrike\\autoexec.cfg")) << "the link does not lead elsewhere";

    const FileResult replaced = replaceFileAtomically(game + "\\cstrike\\autoexec.cfg", bytesOf("new\n"), game);
    const FileResult deleted = deleteFileForcibly(game + "\\cstrike\\autoexec.cfg", game);
    const FileResult created = createNewFileWith(game + "\\cstrike\\new.cfg", bytesOf("new\n"), game);
    // All three are refused with code 4395, with a reason that names the linked folder.
    for (const FileResult* refused : {&replaced, &deleted, &created}) {
        EXPECT_FALSE(refused->ok);
        EXPECT_EQ(refused->code, 4395u) << refused->reason;
        EXPECT_NE(refused->reason.find(game + "\\cstrike"), std::string::npos) << refused->reason;
    }
    EXPECT_TRUE(sameBytes(readRaw(elsewhere + "\\autoexec.cfg"), bytesOf("kept\n")));
    // Nothing was made or changed behind the link.
    EXPECT_EQ(listFolder(elsewhere), std::set<std::string>{"autoexec.cfg"});
}

TEST(FinalPaths, ACaseOrShortNameInTheChosenFolderStillWorks) {
    const std::string game = makeFolder("Final Case Folder With A Long Name");
    ASSERT_FALSE(game.empty());
    ASSERT_FALSE(makeFolder("cstrike", game).empty());
    const std::string file = game + "\\cstrike\\autoexec.cfg";
    ASSERT_TRUE(writeRaw(file, bytesOf("connect 1.2.3.4\n")));
    std::wstring shortForm(MAX_PATH, L'\0');
    // GetShortPathNameW returns the length, a needed size of MAX_PATH or more, or 0. Anything not
    // below MAX_PATH empties the string, and that case is skipped.
    const DWORD got = GetShortPathNameW(widen(game).c_str(), &shortForm[0], MAX_PATH);
    shortForm.resize(got < MAX_PATH ? got : 0);
    std::string upper = game;
    // Upper-cases ASCII letters only; every other character of the path is left as it is.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const std::string& chosen : {upper, narrow(shortForm)}) {
        if (chosen.empty()) continue;
        SCOPED_TRACE(chosen);
        // Both the base and the file are given in the altered form.
        const FileResult replaced = replaceFileAtomically(chosen + "\\cstrike\\autoexec.cfg", bytesOf("x\n"), chosen);
        EXPECT_TRUE(replaced.ok) << replaced.reason;
    }
    // A tail that climbs out and back names something the operation did not
    // mean: refused by the final path, though the system finds the same
    // file and no item on the way is a link.
    const FileResult climbed =
        replaceFileAtomically(game + "\\cstrike\\..\\cstrike\\autoexec.cfg", bytesOf("y\n"), game);
    // Refused with the same code and a message saying the path does not lead to the chosen folder;
    // the file keeps the last successful write.
    EXPECT_FALSE(climbed.ok);
    EXPECT_EQ(climbed.code, 4395u);
    EXPECT_NE(climbed.reason.find("没有通向所选的文件夹"), std::string::npos) << climbed.reason;
    EXPECT_TRUE(sameBytes(readRaw(file), bytesOf("x\n")));
}

TEST(BackupTrust, AnElevatedUndoRefusesABackupOrdinaryProgramsMayWrite) {
    const std::string root = makeFolder("trust");
    ASSERT_FALSE(root.empty());
    const std::string game = makeFolder("game", root);
    const std::string program = makeFolder("program", root);
    ASSERT_FALSE(makeFolder("cstrike", game).empty());
    const std::string autoexec = game + "\\cstrike\\autoexec.cfg";
    const Bytes hijacked = bytesOf("connect 1.2.3.4:27015\r\n");
    // A connect line, which the scan finds and the cleaning removes.
    ASSERT_TRUE(writeRaw(autoexec, hijacked));
    halvorn::testing::FilesOnlyPlatform platform(program);
    const halvorn::health::Scan scan = halvorn::health::scanGameFolder(platform, game);
    // The cleaning leaves a backup in program\备份.
    ASSERT_EQ(halvorn::health::cleanFindings(platform, scan, {0}).removed(), 1);

    // Whatever Wine's descriptors say, a folder made here in the scratch
    // area is the player's: the facts are read, and they do not make it an
    // administrator's alone.
    const halvorn::write_rights::SecurityFacts facts = halvorn::win32::securityFactsOf(program + "\\备份");
    // The facts are read, and they do not make the backup folder one that only administrators can
    // write.
    EXPECT_FALSE(halvorn::write_rights::onlyAdministratorsCanWrite(facts)) << "owner " << facts.owner;
    // A missing folder gives facts marked unknown.
    EXPECT_FALSE(halvorn::win32::securityFactsOf(program + "\\missing").known);

    // What an elevated run does to its own backup folders. Wine takes the
    // protected list without complaint but reads back its own default, so
    // only the call is checked here: a folder is done, a file or a missing
    // folder is refused.
    const std::string restricted = makeFolder("restricted", root);
    // A folder is accepted; a missing folder and a file are refused.
    const FileResult done = platform.restrictToAdministrators(restricted);
    EXPECT_TRUE(done.ok) << done.reason;
    EXPECT_FALSE(platform.restrictToAdministrators(root + "\\missing").ok);
    ASSERT_TRUE(writeRaw(root + "\\file.cfg", bytesOf("x")));
    EXPECT_FALSE(platform.restrictToAdministrators(root + "\\file.cfg").ok);

    // The platform now reports that it runs elevated.
    platform.elevated_ = true;
    const halvorn::health::UndoOutcome refused = halvorn::health::undoLastCleaning(platform, game, {});
    // No file is touched, because ordinary programs could write the backup.
    EXPECT_TRUE(refused.files.empty());
    EXPECT_NE(refused.refused.find("以普通方式"), std::string::npos) << refused.refused;
    // The refusal names the backup folder.
    EXPECT_NE(refused.refused.find(program + "\\备份\\"), std::string::npos) << refused.refused;
    // The cleaning removed the only line and left an empty file, which the refused undo did not
    // touch.
    EXPECT_TRUE(sameBytes(readRaw(autoexec), Bytes())) << "nothing was put back";

    platform.elevated_ = false;
    // A run that is not elevated restores the file.
    const halvorn::health::UndoOutcome undone = halvorn::health::undoLastCleaning(platform, game, {});
    ASSERT_EQ(undone.files.size(), 1u);
    EXPECT_TRUE(undone.files[0].ok) << undone.files[0].reason;
    EXPECT_TRUE(sameBytes(readRaw(autoexec), hijacked));
}

// ---------------------------------------------------------------------------
// Long paths

// ---------------------------------------------------------------------------
// Version resources

// A module's maker as the health check reads it: the system hands over the
// resource, the portable reader finds the maker's name in it, whatever the
// file is called. A file that is no program, or none, gives nothing.
TEST(VersionResources, TheSystemHandsOverAModulesResourceAndTheReaderFindsItsMaker) {
    wchar_t system[MAX_PATH] = {};
    // kernel32.dll from the system folder, which carries a version resource.
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string library = narrow(std::wstring(system, length)) + "\\kernel32.dll";
    const std::string folder = makeFolder("版本资源");
    ASSERT_FALSE(folder.empty());
    const std::string copy = folder + "\\音频模块.asi";
    // Copied under a Chinese name with a different extension; TRUE refuses to overwrite an
    // existing file.
    ASSERT_TRUE(CopyFileW(widen(library).c_str(), widen(copy).c_str(), TRUE));
    std::vector<std::u16string> makers;
    for (const std::string& path : {library, copy}) {
        const std::optional<Bytes> resource = halvorn::win32::versionResourceOf(path);
        ASSERT_TRUE(resource) << path;
        const auto maker = halvorn::health::version::companyNameOf(*resource);
        ASSERT_TRUE(maker && !maker->empty()) << path;
        makers.push_back(*maker);
    }
    // The company name read from both copies is the same, so the file's name plays no part.
    EXPECT_TRUE(makers[0] == makers[1]);
    const std::string text = folder + "\\readme.asi";
    // Starts with MZ but is no program, so it yields no resource.
    ASSERT_TRUE(writeRaw(text, bytesOf("MZ, and nothing of a program")));
    EXPECT_FALSE(halvorn::win32::versionResourceOf(text));
    EXPECT_FALSE(halvorn::win32::versionResourceOf(folder + "\\missing.asi"));
}

TEST(SystemPath, IsAbsoluteAndNormalisedAndLongOnlyWhenNeeded) {
    const std::string root = scratchRoot();
    // The .. is collapsed and the forward slash becomes a backslash.
    EXPECT_TRUE(systemPath(root + "\\a\\..\\b/c") == widen(root + "\\b\\c"));
    EXPECT_TRUE(systemPath(root + "\\x") == widen(root + "\\x")) << "a short path keeps its form";
    // Long as written, short once normalised: the short form.
    const std::string deep = root + "\\" + std::string(300, 'd') + "\\..\\e";
    // Written at over 300 characters, but only root\e after collapsing, so it gets no long prefix.
    EXPECT_TRUE(systemPath(deep) == widen(root + "\\e")) << narrow(systemPath(deep));
    const std::string longOne = root + "\\" + std::string(260, 'l');
    EXPECT_TRUE(systemPath(longOne) == L"\\\\?\\" + widen(longOne));
}

TEST(LongPaths, AGameFolderPastTheLimitWorksThroughEveryOperation) {
    // Built one component at a time through the long form, as Windows
    // requires; Wine would not mind, so this shows the layer's own buffers
    // and its long forms hold.
    std::string game = makeFolder("long-path");
    ASSERT_FALSE(game.empty());
    // Adds components of a Chinese name and 40 x's until the path reaches 300 characters.
    while (game.size() < 300) {
        game += "\\反恐精英CS1.6-" + std::string(40, 'x');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + widen(game)).c_str(), nullptr)) << GetLastError();
    }
    const std::string config = game + "\\platform\\config";
    // The rest of the tree is made through the layer.
    ASSERT_TRUE(createFoldersWithin(config, game).ok);
    // The check of the game folder, which otherwise asks as the game does.
    EXPECT_TRUE(pathExistsAnsi(config));
    EXPECT_FALSE(pathExistsAnsi(game + "\\cstrike.exe"));
    const std::string list = config + "\\MasterServers.vdf";
    // The file's path is past 300 characters.
    ASSERT_GT(widen(list).size(), 300u);

    const FileResult written = replaceFileAtomically(list, bytesOf("new"), game);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_TRUE(fileExistsWide(list));
    EXPECT_TRUE(sameBytes(readWholeFile(list, 1000), bytesOf("new")));
    // A second replace over the first.
    EXPECT_TRUE(replaceFileAtomically(list, bytesOf("again"), game).ok);
    EXPECT_TRUE(sameBytes(readWholeFile(list, 1000), bytesOf("again")));
    const FileResult deleted = deleteFileForcibly(list, game);
    EXPECT_TRUE(deleted.ok) << deleted.reason;
    EXPECT_FALSE(fileExistsWide(list));
}

}  // namespace
