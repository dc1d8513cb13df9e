#include "win32/system/files.h"

#include "model/texts.h"
#include "platform/folder_paths.h"
#include "platform/file_rules.h"
#include "win32/system/refusals.h"
#include "win32/system/text.h"

#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace halvorn::win32 {

namespace {

// The attributes that make Windows refuse to delete or replace a file, or
// that the game's own tools leave behind to hide their files.
constexpr DWORD kStubborn = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What SetFileAttributesW accepts; the rest describes the file and cannot
// be put back.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                            FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

// Writes go out in pieces a DWORD can count.
constexpr DWORD kIoPiece = 1u << 20;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    bool close() {
        if (!valid()) return true;
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }

private:
    HANDLE handle_;
};

bool isAbsent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A failed call that forgot to say why still has to give a person a reason.
DWORD lastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

FileResult failureFor(DWORD error) { return FileResult::failure(systemErrorText(error), error); }

// The text upper-cased by the system's invariant table, so that two names
// Windows takes for one compare equal.
std::wstring upperCased(const std::wstring& text) {
    if (text.empty()) return text;
    std::wstring upper(text.size(), L'\0');
    const int got = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                                 &upper[0], static_cast<int>(upper.size()));
    return got == static_cast<int>(text.size()) ? upper : text;
}

// Writes all of `content`, flushes it to disk and closes the file: the
// system's error of the first step that failed, or ERROR_SUCCESS.
DWORD writeFlushAndClose(Handle& file, const Bytes& content) {
    DWORD error = ERROR_SUCCESS;
    const unsigned char* next = content.data();
    std::size_t left = content.size();
    while (left > 0 && error == ERROR_SUCCESS) {
        const DWORD want = left >= kIoPiece ? kIoPiece : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!WriteFile(file.get(), next, want, &wrote, nullptr)) {
            error = lastErrorOr(ERROR_WRITE_FAULT);
        } else if (wrote == 0) {
            // No progress and no error: do not spin.
            error = ERROR_WRITE_FAULT;
        } else {
            next += wrote;
            left -= wrote;
        }
    }
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = lastErrorOr(ERROR_WRITE_FAULT);
    if (!file.close() && error == ERROR_SUCCESS) error = lastErrorOr(ERROR_WRITE_FAULT);
    return error;
}


bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// Clears read-only, hidden and system on a file that has any of them, and
// puts them back on request unless the file was fine to begin with.
class StubbornAttributes {
public:
    explicit StubbornAttributes(const std::wstring& path) : path_(path) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (attributes & kStubborn) != 0) {
            original_ = attributes & kSettable;
        }
    }

    // False with the system's error when the attributes could not be cleared.
    bool clear(DWORD& error) {
        if (original_ == 0) return true;
        DWORD plain = original_ & ~kStubborn;
        if (plain == 0) plain = FILE_ATTRIBUTE_NORMAL;
        if (!SetFileAttributesW(path_.c_str(), plain)) {
            error = lastErrorOr(ERROR_ACCESS_DENIED);
            return false;
        }
        cleared_ = true;
        return true;
    }

    void restore() {
        if (cleared_) SetFileAttributesW(path_.c_str(), original_);
        cleared_ = false;
    }

private:
    std::wstring path_;
    DWORD original_ = 0;
    bool cleared_ = false;
};

// The reason shown for a refusal to go through a junction or link.
constexpr DWORD kReparsePointRefused = 4395;  // ERROR_REPARSE_POINT_ENCOUNTERED

OpenSpy openSpy = nullptr;
AsideSpy asideSpy = nullptr;

// Opens a file or folder that a delete or replace acts on or goes through,
// for the check that it is no reparse point; the Wine tests watch here.
HANDLE openChecked(const std::string& path, DWORD access, DWORD share, DWORD flags, bool& reparse) {
    const std::wstring wide = systemPath(path);
    reparse = false;
    HANDLE handle = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    const DWORD error = GetLastError();
    if (openSpy && openSpy(wide, access, flags)) reparse = true;
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information;
        if (GetFileInformationByHandle(handle, &information) &&
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            reparse = true;
    }
    SetLastError(error);
    return handle;
}

FileResult reparseFailure(const std::string& item) {
    return FileResult::failure(std::string(text::reparsePointOnPath) + item, kReparsePointRefused);
}

// The final path of an open file or folder, upper-cased as Windows compares
// names; empty when the system cannot say.
std::wstring finalPathOf(HANDLE handle) {
    // Too small a buffer gives the size needed on Windows, but fails with
    // ERROR_MORE_DATA under Wine: then the longest path there can be.
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD got = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0 && GetLastError() != ERROR_MORE_DATA) return std::wstring();
        if (got != 0 && got < path.size()) {
            path.resize(got);
            return upperCased(path);
        }
        path.resize(got != 0 ? got + 1 : 32768);
    }
    return std::wstring();
}

// The name the object manager gives an open file or folder
// ("\Device\HarddiskVolume2\Games\..."), upper-cased; empty when it
// cannot say. For paths too long for the final path under Wine, whose
// GetFinalPathNameByHandleW stops at MAX_PATH whatever the buffer.
std::wstring objectNameOf(HANDLE handle) {
    struct CountedText {
        USHORT length, room;
        PWSTR text;
    };
    using QueryObject = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (!query) return std::wstring();
    std::vector<unsigned char> buffer(sizeof(CountedText) + 65536 + 16);
    ULONG needed = 0;
    constexpr int kObjectNameInformation = 1;
    if (query(handle, kObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed) < 0)
        return std::wstring();
    const auto* name = reinterpret_cast<const CountedText*>(buffer.data());
    if (!name->text || name->length == 0) return std::wstring();
    return upperCased(std::wstring(name->text, name->length / sizeof(wchar_t)));
}

// The folders between the trusted folder and a file, opened and checked to
// be no junction or link and to lie where the trusted folder does, and held
// open while the file is worked on. They are opened to list them, sharing
// reading and writing but not deletion: while a handle without delete
// sharing is open, nobody can open the folder for deletion, which a rename
// or a removal of it needs, so none of them can be swapped for a junction
// meanwhile. The trusted folder itself is followed where it is a junction,
// held too, and its own final path resolved once: a file of the operation
// must have that path followed by its tail below the folder.
class VerifiedFolders {
public:
    VerifiedFolders(const std::string& path, const std::string& within) : within_(within) {
        std::vector<std::string> items = file_rules::itemsBelow(path, within);
        items.pop_back();  // the file itself is the operation's to check
        if (file_rules::tailBelow(path, within)) {
            if (!holdTrustedFolder()) return;
        }
        for (const std::string& folder : items) {
            bool reparse = false;
            HANDLE handle = openChecked(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, reparse);
            if (handle != INVALID_HANDLE_VALUE) held_.push_back(handle);
            if (reparse) {
                failure_ = reparseFailure(folder);
                return;
            }
            if (handle == INVALID_HANDLE_VALUE) {
                // Absent: so is all below it, and the operation says so.
                // Anything else, above all a folder another program holds
                // for deletion, is not gone through unheld.
                const DWORD error = file_rules::heldFolderRefusal(lastErrorOr(ERROR_ACCESS_DENIED));
                if (error != ERROR_SUCCESS) failure_ = failureFor(error);
                return;
            }
            if (!isTheOneMeant(handle, folder)) {
                failure_ = FileResult::failure(std::string(text::notWhereChosen) + folder, kReparsePointRefused);
                return;
            }
        }
    }
    ~VerifiedFolders() {
        for (HANDLE handle : held_) CloseHandle(handle);
    }
    VerifiedFolders(const VerifiedFolders&) = delete;
    VerifiedFolders& operator=(const VerifiedFolders&) = delete;

    // Why the operation must not go on; ok when it may.
    const FileResult& failure() const { return failure_; }

    // Whether `handle`, opened for `item` below the trusted folder, is the
    // item at the trusted folder's final path plus the item's tail. Items
    // not below the trusted folder have nothing to be compared with.
    bool isTheOneMeant(HANDLE handle, const std::string& item) const {
        if (!trusted_) return true;
        const std::optional<std::string> tail = file_rules::tailBelow(item, within_);
        if (!tail) return true;
        const std::wstring upperTail = upperCased(widen(*tail));
        const std::wstring opened = trustedFinal_.empty() ? std::wstring() : finalPathOf(handle);
        if (!opened.empty()) return file_rules::isFinalPathOf(opened, trustedFinal_, upperTail);
        // A path the final path does not carry: both as the object manager
        // names them, the same way for both.
        const std::wstring name = objectNameOf(handle);
        const std::wstring root = objectNameOf(trusted_);
        return !name.empty() && !root.empty() && file_rules::isFinalPathOf(name, root, upperTail);
    }

private:
    // Opens the trusted folder, following it: the player may have chosen a
    // junction, a SUBST drive or a short name. False when the operation
    // must not go on, or when the folder is absent (nothing below it
    // exists then either).
    bool holdTrustedFolder() {
        HANDLE handle = CreateFileW(systemPath(within_).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = file_rules::heldFolderRefusal(lastErrorOr(ERROR_ACCESS_DENIED));
            if (error != ERROR_SUCCESS) failure_ = failureFor(error);
            return false;
        }
        held_.push_back(handle);
        trusted_ = handle;
        trustedFinal_ = finalPathOf(handle);
        if (trustedFinal_.empty() && objectNameOf(handle).empty()) {
            failure_ = failureFor(lastErrorOr(ERROR_INVALID_NAME));
            return false;
        }
        return true;
    }

    std::string within_;
    std::vector<HANDLE> held_;
    HANDLE trusted_ = nullptr;  // the trusted folder, held; null when not below one
    std::wstring trustedFinal_;  // its final path; empty when too long for one
    FileResult failure_;
};

// Random bytes for a temporary file's name, from the system's generator
// (RtlGenRandom, exported by advapi32 as SystemFunction036 since XP). Should
// it fail, the time, the process and a count still keep names apart,
// though they can be guessed; CREATE_NEW without following a link keeps
// that harmless.
std::vector<unsigned char> temporaryRandomBytes() {
    std::vector<unsigned char> random(file_rules::kTemporaryRandomBytes);
    if (SystemFunction036(random.data(), static_cast<ULONG>(random.size()))) return random;
    static std::atomic<unsigned long> counter{0};
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const unsigned long long parts[] = {static_cast<unsigned long long>(now.QuadPart),
                                        (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) | ++counter};
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<unsigned char>(parts[i / 8] >> (8 * (i % 8)));
    return random;
}

// Creates our temporary file beside the target, in a folder the operation
// holds: a new file (CREATE_NEW fails on anything there, a link included,
// and a link is never followed), under a name nobody can guess, checked to
// lie where it was meant to. Invalid with the system's error in `error`
// when none could be made.
HANDLE createTemporaryBeside(const std::string& folder, const std::string& name, const VerifiedFolders& folders,
                             std::string& shown, std::wstring& temporary, DWORD& error) {
    error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        shown = folder + "\\" + file_rules::temporaryName(name, temporaryRandomBytes());
        temporary = systemPath(shown);
        const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
        HANDLE created = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, flags, nullptr);
        const DWORD createError = GetLastError();
        if (openSpy) openSpy(temporary, GENERIC_WRITE | DELETE, flags);
        if (created == INVALID_HANDLE_VALUE) {
            error = createError != ERROR_SUCCESS ? createError : ERROR_CANNOT_MAKE;
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
            continue;
        }
        if (folders.isTheOneMeant(created, shown)) return created;
        // Made somewhere else than meant: ours alone (unshared), so it goes
        // by the handle, wherever it is.
        FILE_DISPOSITION_INFO disposition = {TRUE};
        SetFileInformationByHandle(created, FileDispositionInfo, &disposition, sizeof disposition);
        CloseHandle(created);
        error = kReparsePointRefused;
        return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// Tries again after a refusal that may be an antivirus or the indexer
// looking at the file for a moment, pausing longer each time, until the
// patience runs out or the deadline passes.
class BriefLockRetry {
public:
    explicit BriefLockRetry(ULONGLONG until) : start_(GetTickCount64()), until_(until) {}

    // Pauses and says true when `error` is worth another try.
    bool again(DWORD error) {
        ++tries_;
        if (!file_rules::mayBeBriefLock(error)) return false;
        const ULONGLONG now = GetTickCount64();
        if (now >= until_) return false;
        unsigned pause = file_rules::lockRetryPauseMs(tries_, static_cast<unsigned>(now - start_));
        if (pause > until_ - now) pause = static_cast<unsigned>(until_ - now);
        if (pause == 0) return false;
        Sleep(pause);
        return true;
    }

private:
    ULONGLONG start_;
    ULONGLONG until_;
    int tries_ = 0;
};

// Deletes our own temporary file, trying again while something looks at
// it; true once it is gone.
bool removeTemporary(const std::wstring& temporary) {
    BriefLockRetry retry(GetTickCount64() + file_rules::kLockPatienceMs);
    for (;;) {
        if (DeleteFileW(temporary.c_str())) return true;
        const DWORD error = GetLastError();
        if (isAbsent(error)) return true;
        if (!retry.again(error)) return false;
    }
}

// Temporary files that an earlier run left beside `path` when it ended in
// the middle of a replace.
void removeLeftoverTemporaries(const std::string& path) {
    const std::string folder = parentFolder(path);
    const std::string name = path.substr(folder.size() + 1);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(systemPath(folder + "\\" + name + ".halvorn-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string leftover = narrow(found.cFileName);
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !file_rules::isLeftoverTemporary(leftover, name))
            continue;
        const std::wstring wide = systemPath(folder + "\\" + leftover);
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wide.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Clears read-only, hidden and system through an open handle; false with
// the system's error when that fails. `original` gets what was there.
bool clearStubbornByHandle(HANDLE file, DWORD& original, DWORD& error) {
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        return false;
    }
    original = basic.FileAttributes;
    if ((original & kStubborn) == 0) return true;
    FILE_BASIC_INFO plain = {};  // times of 0: left as they are
    plain.FileAttributes = (original & kSettable & ~kStubborn) != 0 ? (original & kSettable & ~kStubborn)
                                                                      : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &plain, sizeof plain)) {
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

void restoreStubbornByHandle(HANDLE file, DWORD original) {
    if ((original & kStubborn) == 0) return;
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = original & kSettable;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// What both replaces do before a byte is written: the name checked (a folder
// path would put the temporary file inside that folder), the folders down to
// the target verified and held to the end, what an earlier run left behind
// removed, and a new temporary file made next to the target, in the folder
// just verified and held, so the final move stays within one volume and is
// a rename.
class TemporaryBeside {
public:
    TemporaryBeside(const std::string& path, const std::string& within) {
        if (path.empty() || endsWithSeparator(path) || parentFolder(path).empty()) {
            failure_ = failureFor(ERROR_INVALID_NAME);
            return;
        }
        target = systemPath(path);
        folders_.emplace(path, within);
        if (!folders_->failure().ok) {
            failure_ = folders_->failure();
            return;
        }
        removeLeftoverTemporaries(path);
        folder = parentFolder(path);
        name = path.substr(folder.size() + 1);
        DWORD error = ERROR_SUCCESS;
        created = createTemporaryBeside(folder, name, *folders_, shown_, temporary, error);
        if (created != INVALID_HANDLE_VALUE) return;
        failure_ = error == kReparsePointRefused
                       ? FileResult::failure(std::string(text::notWhereChosen) + folder, kReparsePointRefused)
                       : failureFor(error);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    // Why the replace must not go on; ok once the temporary file is made.
    const FileResult& failure() const { return failure_; }
    const VerifiedFolders& folders() const { return *folders_; }

    // `failure` once the temporary file is gone, or saying where it was
    // left when it would not go.
    FileResult removed(FileResult failure) const {
        if (!removeTemporary(temporary)) failure.reason += std::string("\r\n") + text::temporaryLeftBehind + shown_;
        return failure;
    }

    std::wstring target;     // the file replaced, as the system takes it
    std::string folder;      // where it lies
    std::string name;        // its name in there
    std::wstring temporary;  // the new bytes' file beside it
    HANDLE created = INVALID_HANDLE_VALUE;  // open on the temporary file, for the caller to own

private:
    FileResult failure_;
    std::optional<VerifiedFolders> folders_;
    std::string shown_;
};

}  // namespace

std::wstring systemPath(const std::string& path) {
    const std::wstring wide = widen(path);
    if (wide.empty()) return wide;
    // Absolute and normalised first: the long form turns the system's own
    // normalisation off.
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD got = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (got == 0) return wide;
        if (got < full.size()) {
            full.resize(got);
            return file_rules::systemPathForm(full);
        }
        full.resize(got + 1);
    }
    return wide;
}

ULONGLONG lockPatienceFromNow() { return GetTickCount64() + file_rules::kLockPatienceMs; }

void setOpenSpyForTests(OpenSpy spy) { openSpy = spy; }
void setAsideSpyForTests(AsideSpy spy) { asideSpy = spy; }

std::string programDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD got = GetModuleFileNameW(nullptr, &buffer[0], size);
        if (got == 0) return std::string();
        if (got < size) {
            buffer.resize(got);
            break;
        }
        // Truncated: the path is longer than MAX_PATH. Windows paths stop at
        // 32767 characters, so this ends.
        if (size > 65536) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t separator = buffer.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return std::string();
    buffer.resize(separator);
    return narrow(buffer);
}

namespace {

// Reads an open file to its end into `content`, or one byte past `limit`
// (then the file is too long). `expected` is the size the system gave a
// moment ago: the file may grow while we read, so it is only a hint, but it
// sizes the buffer: a buffer of a whole I/O piece for a small file would be
// a megabyte filled and freed per file, most of the health check's time.
// False with the system's error when a read fails.
bool readToEnd(HANDLE file, std::size_t expected, std::size_t limit, Bytes& content, DWORD& error) {
    constexpr std::size_t kGrowthPiece = 64u << 10;
    content.clear();
    content.reserve(std::min(expected, limit) + 1);
    for (;;) {
        const std::size_t at = content.size();
        const std::size_t room = limit - at;
        // What is still expected and a byte more, which tells a file that
        // grew (or is longer than the limit) from one that ended.
        const std::size_t wanted = expected > at ? expected - at + 1 : kGrowthPiece;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>({wanted, room + 1, kIoPiece}));
        content.resize(at + want);
        DWORD got = 0;
        if (!ReadFile(file, content.data() + at, want, &got, nullptr)) {
            error = lastErrorOr(ERROR_READ_FAULT);
            return false;
        }
        content.resize(at + got);
        if (content.size() > limit) return true;
        // A short read of a disk file is its end; when the end is where the
        // system said, the read that would return nothing is not needed.
        if (got == 0 || (got < want && content.size() == expected)) return true;
    }
}

}  // namespace

std::optional<Bytes> readWholeFile(const std::string& path, std::size_t limit) {
    FileRead read = readWholeFileWithReason(path, limit);
    if (read.outcome != FileRead::Outcome::Read) return std::nullopt;
    return std::move(read.content);
}

FileRead readWholeFileWithReason(const std::string& path, std::size_t limit) {
    FileRead read;
    auto failedWith = [&read](DWORD error) {
        read.content.clear();
        if (isAbsent(error)) {
            read.outcome = FileRead::Outcome::Missing;
        } else {
            read.outcome = FileRead::Outcome::Failed;
            read.failure = failureFor(error);
        }
        return read;
    };
    if (path.empty()) return read;
    const std::wstring wide = systemPath(path);
    // Full sharing: the game may have the file open, even for writing.
    Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        const DWORD error = lastErrorOr(ERROR_ACCESS_DENIED);
        // A folder by the file's name holds nothing the game could run:
        // there is no file to check, and "access denied" would be wrong
        // advice. (A missing name needs no second question.)
        if (!isAbsent(error)) {
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return read;
        }
        return failedWith(error);
    }
    // Devices and pipes open like files but are nothing to read whole.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return failedWith(ERROR_INVALID_FUNCTION);
    // The size alone is asked, which costs far less than the whole
    // information under Wine (the health check reads dozens of files).
    LARGE_INTEGER sizeNow;
    if (!GetFileSizeEx(file.get(), &sizeNow) || sizeNow.QuadPart < 0) return failedWith(lastErrorOr(ERROR_READ_FAULT));
    if (static_cast<unsigned long long>(sizeNow.QuadPart) > limit) {
        read.outcome = FileRead::Outcome::TooLarge;
        return read;
    }
    DWORD error = 0;
    if (!readToEnd(file.get(), static_cast<std::size_t>(sizeNow.QuadPart), limit, read.content, error))
        return failedWith(error);
    if (read.content.size() > limit) {
        read.content.clear();
        read.outcome = FileRead::Outcome::TooLarge;
        return read;
    }
    read.outcome = FileRead::Outcome::Read;
    return read;
}

FileResult deleteFileForcibly(const std::string& path, const std::string& within, ULONGLONG retryUntil) {
    if (path.empty()) return failureFor(ERROR_INVALID_NAME);
    VerifiedFolders folders(path, within);
    if (!folders.failure().ok) return folders.failure();

    // By handle: the item opened, checked and deleted is one and the same,
    // and a link is opened as itself, never as what it points at.
    BriefLockRetry retry(retryUntil);
    for (;;) {
        bool reparse = false;
        Handle file(openChecked(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_OPEN_REPARSE_POINT,
                                reparse));
        if (reparse) return reparseFailure(path);
        if (file.valid() && !folders.isTheOneMeant(file.get(), path))
            return FileResult::failure(std::string(text::notWhereChosen) + path, kReparsePointRefused);
        DWORD error = ERROR_SUCCESS;
        unsigned long ntStatus = 0;
        if (!file.valid()) {
            error = lastErrorOr(ERROR_ACCESS_DENIED);
            ntStatus = lastNtStatus();
            // Something else may have removed it in the meantime; that is the goal.
            if (isAbsent(error)) return FileResult::success();
        } else {
            DWORD original = 0;
            if (clearStubbornByHandle(file.get(), original, error)) {
                FILE_DISPOSITION_INFO disposition = {TRUE};
                if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
                    if (!file.close()) return failureFor(lastErrorOr(ERROR_ACCESS_DENIED));
                    return FileResult::success();
                }
                error = lastErrorOr(ERROR_ACCESS_DENIED);
                ntStatus = lastNtStatus();
                restoreStubbornByHandle(file.get(), original);
            }
        }
        switch (file_rules::judgeDeleteRefusal(error, ntStatus, attributesAt(path))) {
            case file_rules::DeleteVerdict::AlreadyGoing: return FileResult::success();
            case file_rules::DeleteVerdict::FolderInPlace:
                return FileResult::failure(text::folderInFilesPlace, file_error::folderInFilesPlace);
            case file_rules::DeleteVerdict::Refused: return failureFor(error);
            case file_rules::DeleteVerdict::TryAgain: break;
        }
        if (!retry.again(error)) return failureFor(error);
    }
}

FileResult replaceFileAtomically(const std::string& path, const Bytes& content, const std::string& within,
                                 ULONGLONG retryUntil) {
    TemporaryBeside beside(path, within);
    if (!beside.failure().ok) return beside.failure();
    const VerifiedFolders& folders = beside.folders();
    const std::wstring& target = beside.target;
    const std::wstring& temporary = beside.temporary;

    // Whatever goes wrong from here on, the temporary file goes, and a
    // failure to remove it is said.
    auto failWith = [&](DWORD error) { return beside.removed(failureFor(error)); };

    Handle file(beside.created);
    // The bytes must be on disk before the rename makes them the file, or a
    // crash could leave an empty file where the old one was.
    DWORD error = writeFlushAndClose(file, content);
    if (error != ERROR_SUCCESS) return failWith(error);

    // The rename below replaces a link itself rather than what it points
    // at, but a link where the game's file belongs is refused all the same.
    bool reparse = false;
    Handle existing(openChecked(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                FILE_FLAG_OPEN_REPARSE_POINT, reparse));
    const bool elsewhere = existing.valid() && !folders.isTheOneMeant(existing.get(), path);
    existing.close();
    if (reparse || elsewhere) {
        return beside.removed(reparse ? reparseFailure(path)
                                      : FileResult::failure(std::string(text::notWhereChosen) + path,
                                                            kReparsePointRefused));
    }

    // The file as it is before the first try: a try after a wait must find
    // it so, or the game wrote it meanwhile and our bytes are older.
    const file_rules::FileLook before = lookAtFile(path);
    StubbornAttributes stubborn(target);
    if (!stubborn.clear(error)) return failWith(error);
    // ReplaceFileW is not atomic under Wine (it removes the target first);
    // a rename over it is, on both.
    BriefLockRetry retry(retryUntil);
    for (;;) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return FileResult::success();
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        if (!retry.again(error)) break;
        if (file_rules::changedBetween(before, lookAtFile(path))) {
            stubborn.restore();
            return beside.removed(FileResult::failure(text::fileChangedWhileWaiting, file_error::changedWhileWaiting));
        }
    }
    // Windows refuses a rename over a file another process holds as access
    // denied, the same as over a file we may not write: opening it as the
    // rename needs it, sharing everything, tells the two apart.
    DWORD probeError = ERROR_SUCCESS;
    if (error == ERROR_ACCESS_DENIED) {
        bool ignored = false;
        Handle probe(openChecked(path, DELETE | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 FILE_FLAG_OPEN_REPARSE_POINT, ignored));
        if (!probe.valid()) probeError = lastErrorOr(ERROR_ACCESS_DENIED);
    }
    stubborn.restore();
    return failWith(file_rules::refusalCause(error, probeError));
}

namespace {

// The path in the form the kernel's own rename takes: "\??\C:\...", or
// "\??\UNC\server\share\..." for a share.
std::wstring kernelPathOf(const std::string& path) {
    const std::wstring system = systemPath(path);
    if (system.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\??\\UNC\\" + system.substr(8);
    if (system.compare(0, 4, L"\\\\?\\") == 0) return L"\\??\\" + system.substr(4);
    if (system.compare(0, 2, L"\\\\") == 0) return L"\\??\\UNC\\" + system.substr(2);
    return L"\\??\\" + system;
}

// Renames the open file to `path` by its handle, replacing nothing: the
// file renamed is the one the handle holds, whatever now bears its name.
// SetFileInformationByHandle is there from Vista on, so on Windows 7 too.
bool renameByHandle(HANDLE file, const std::string& path, DWORD& error) {
    const std::wstring name = kernelPathOf(path);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (name.size() + 1) * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    if (SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) return true;
    error = lastErrorOr(ERROR_ACCESS_DENIED);
    return false;
}

// Deletes the open file by its handle (clearing read-only first, which
// would refuse it); false when it stays.
bool deleteByHandle(HANDLE file) {
    DWORD original = 0, error = 0;
    if (!clearStubbornByHandle(file, original, error)) return false;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Whether the open file holds exactly `expected`, read through the handle.
bool holdsExactly(HANDLE file, const Bytes& expected, DWORD& error) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        error = lastErrorOr(ERROR_READ_FAULT);
        return false;
    }
    if (static_cast<unsigned long long>(size.QuadPart) != expected.size()) return false;
    Bytes content;
    if (!readToEnd(file, expected.size(), expected.size(), content, error)) return false;
    return content == expected;
}

bool alreadyThere(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

}  // namespace

FileResult replaceFileIfUnchanged(const std::string& path, const std::optional<Bytes>& expected, const Bytes& content,
                                  const std::string& within, ULONGLONG retryUntil) {
    // Everything slow comes first, while the game may still write its file:
    // the new bytes are written and flushed beside it before it is held.
    TemporaryBeside beside(path, within);
    if (!beside.failure().ok) return beside.failure();
    const VerifiedFolders& folders = beside.folders();
    const std::wstring& target = beside.target;
    const std::wstring& temporary = beside.temporary;
    const std::string& folder = beside.folder;
    const std::string& name = beside.name;
    DWORD error = ERROR_SUCCESS;
    auto failWith = [&](FileResult failure) { return beside.removed(std::move(failure)); };
    auto changed = [&] {
        return failWith(FileResult::failure(text::fileChangedSinceRead, file_error::changedSinceRead));
    };
    {
        Handle file(beside.created);
        error = writeFlushAndClose(file, content);
        if (error != ERROR_SUCCESS) return failWith(failureFor(error));
    }
    // No file was there to replace: a move that replaces nothing puts ours
    // in, or finds the one another program made meanwhile and leaves it.
    if (!expected) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return FileResult::success();
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        return alreadyThere(error) ? changed() : failWith(failureFor(error));
    }

    // There is no compare-and-replace of a file on Windows, and a rename
    // over a file fails on Windows 7 and 8 while anyone holds it open. So
    // the file is opened to be renamed (DELETE) and read, sharing reading
    // alone: from here nobody can write it or rename it, and the bytes
    // compared through this handle are the bytes renamed aside by it. The
    // game's own write is kept out only from this open to that rename: a
    // read of a few KB and one rename. It cannot be shorter: a compare made
    // while others may write proves nothing about the bytes renamed a
    // moment later, and a rename by name could take a newer file than the
    // one compared. Once the file is aside its name is free: the new file is
    // moved in without replacing anything, so a file the game wrote there
    // in between stands and ours gives up.
    BriefLockRetry retry(retryUntil);
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (;;) {
        bool reparse = false;
        opened = openChecked(path, DELETE | GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                             FILE_FLAG_OPEN_REPARSE_POINT, reparse);
        if (reparse) {
            if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
            return failWith(reparseFailure(path));
        }
        if (opened != INVALID_HANDLE_VALUE) break;
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        if (isAbsent(error)) return changed();  // removed since it was read: not ours to put back
        if (!retry.again(error)) return failWith(failureFor(error));
    }
    Handle held(opened);
    if (!folders.isTheOneMeant(held.get(), path))
        return failWith(FileResult::failure(std::string(text::notWhereChosen) + path, kReparsePointRefused));
    error = ERROR_SUCCESS;
    if (!holdsExactly(held.get(), *expected, error))
        return error == ERROR_SUCCESS ? changed() : failWith(failureFor(error));

    // Aside under a temporary name beside it: should the program stop right
    // here, the next replace of the file removes it as a leftover, and its
    // bytes are those the caller backed up.
    const std::string aside = folder + "\\" + file_rules::temporaryName(name, temporaryRandomBytes());
    if (!renameByHandle(held.get(), aside, error)) return failWith(failureFor(error));
    if (asideSpy) asideSpy(target);
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // The replaced bytes are the ones backed up: the aside copy goes.
        deleteByHandle(held.get());
        return FileResult::success();
    }
    error = lastErrorOr(ERROR_ACCESS_DENIED);
    if (alreadyThere(error)) {
        // The game wrote its file in between: that write stands.
        deleteByHandle(held.get());
        return changed();
    }
    // Ours could not go in: the old file goes back under its name, unless
    // another program made a new one there meanwhile.
    DWORD back = ERROR_SUCCESS;
    if (!renameByHandle(held.get(), path, back) && !alreadyThere(back)) {
        FileResult failure = failWith(failureFor(error));
        failure.reason += std::string("\r\n") + text::replacedFileAside + aside;
        return failure;
    }
    if (alreadyThere(back)) deleteByHandle(held.get());
    return failWith(failureFor(error));
}

bool fileExistsWide(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileResult createFoldersWithin(const std::string& folder, const std::string& base) {
    std::string root = base;
    while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    if (root.empty() || !isWithinFolder(folder, root)) return failureFor(ERROR_INVALID_NAME);
    const DWORD baseAttributes = GetFileAttributesW(systemPath(root).c_str());
    if (baseAttributes == INVALID_FILE_ATTRIBUTES) return failureFor(lastErrorOr(ERROR_PATH_NOT_FOUND));
    if ((baseAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failureFor(ERROR_DIRECTORY);
    // One component at a time below the base, so nothing above it is made.
    std::size_t at = root.size();
    while (at < folder.size()) {
        const std::size_t next = folder.find_first_of("\\/", at + 1);
        const std::size_t end = next == std::string::npos ? folder.size() : next;
        const std::string step = folder.substr(0, end);
        at = end;
        if (step.size() <= root.size() || step.back() == '\\' || step.back() == '/') continue;
        const std::wstring wide = systemPath(step);
        if (CreateDirectoryW(wide.c_str(), nullptr)) continue;
        const DWORD error = lastErrorOr(ERROR_CANNOT_MAKE);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // A junction here would take the folders made below it elsewhere.
        if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return reparseFailure(step);
        if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        return failureFor(error);
    }
    return FileResult::success();
}

bool pathExistsAnsi(const std::string& path) {
    // A NUL would cut the ANSI path short and ask about another one.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::optional<Bytes> ansi = utf8ToAnsi(path);
    if (!ansi || ansi->empty()) return false;
    // The ANSI calls stop at MAX_PATH; past it the same question goes
    // through the long form, still only for a path the code page carries.
    if (ansi->size() >= MAX_PATH) return GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    ansi->push_back(0);
    // What PathFileExistsA asks, without loading shlwapi (and shcore
    // behind it) before the first paint for this one call.
    return GetFileAttributesA(reinterpret_cast<const char*>(ansi->data())) != INVALID_FILE_ATTRIBUTES;
}

// ---------------------------------------------------------------------------
// Listing folders, attributes and new files, for the health check's backups.

namespace {

std::string withoutTrailingSeparator(std::string path) {
    while (endsWithSeparator(path)) path.pop_back();
    return path;
}

// Calls `visit` with each entry of `folder` but "." and "..".
template <class Visit>
void forEachEntry(const std::string& folder, Visit visit) {
    const std::string root = withoutTrailingSeparator(folder);
    if (root.empty()) return;
    WIN32_FIND_DATAW found;
    // The basic information leaves out the 8.3 alias, which is not wanted
    // and costs a lookup per file.
    HANDLE search = FindFirstFileExW(systemPath(root + "\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") visit(narrow(name), found.dwFileAttributes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> listFilesMatching(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    forEachEntry(folder, [&](const std::string& name, DWORD attributes) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && matchesWildcard(name, pattern)) names.push_back(name);
    });
    return sorted(std::move(names));
}

FileListing listFilesMatchingWithReason(const std::string& folder, const std::string& pattern) {
    FileListing listing;
    listing.names = listFilesMatching(folder, pattern);
    if (!listing.names.empty()) return listing;
    // Nothing found: an empty or missing folder, or one that refuses us.
    const std::string root = withoutTrailingSeparator(folder);
    if (root.empty()) return listing;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(systemPath(root + "\\*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return listing;
    }
    const DWORD error = lastErrorOr(ERROR_ACCESS_DENIED);
    if (!isAbsent(error) && error != ERROR_DIRECTORY) listing.result = failureFor(error);
    return listing;
}

std::vector<std::string> listSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    forEachEntry(folder, [&](const std::string& name, DWORD attributes) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            names.push_back(name);
    });
    return sorted(std::move(names));
}

std::optional<FileAttributes> fileAttributesOf(const std::string& path) {
    if (path.empty() || endsWithSeparator(path)) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    FileAttributes result;
    result.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    result.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    result.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    result.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return result;
}

FileResult setFileAttributesOf(const std::string& path, const FileAttributes& wanted) {
    if (path.empty() || endsWithSeparator(path)) return failureFor(ERROR_INVALID_NAME);
    // By a handle on the item itself: a link put in place of the file after
    // a look at its name would otherwise pass the change on to whatever it
    // leads to.
    Handle file(CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return failureFor(lastErrorOr(ERROR_FILE_NOT_FOUND));
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic))
        return failureFor(lastErrorOr(ERROR_ACCESS_DENIED));
    const DWORD now = basic.FileAttributes;
    if ((now & FILE_ATTRIBUTE_DIRECTORY) != 0) return failureFor(ERROR_DIRECTORY);
    // The attributes of a link are not those of what it leads to; the
    // program changes neither.
    if ((now & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return failureFor(ERROR_CANT_ACCESS_FILE);
    DWORD attributes = now & kSettable & ~kStubborn;
    if (wanted.readOnly) attributes |= FILE_ATTRIBUTE_READONLY;
    if (wanted.hidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (wanted.system) attributes |= FILE_ATTRIBUTE_SYSTEM;
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    // Zero times leave the file's times as they are.
    FILE_BASIC_INFO change = {};
    change.FileAttributes = attributes;
    if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &change, sizeof change))
        return failureFor(lastErrorOr(ERROR_ACCESS_DENIED));
    return FileResult::success();
}

FileResult createNewFileWith(const std::string& path, const Bytes& content, const std::string& within) {
    if (path.empty() || endsWithSeparator(path)) return failureFor(ERROR_INVALID_NAME);
    VerifiedFolders folders(path, within);
    if (!folders.failure().ok) return folders.failure();
    const std::wstring target = systemPath(path);
    // CREATE_NEW fails on anything already there, a link included; opening
    // the reparse point itself means a link made in between is not followed.
    Handle file(CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return failureFor(lastErrorOr(ERROR_CANNOT_MAKE));
    // Ours alone (nobody could open it while we hold it unshared): a file
    // that is not where it was meant to be, or not whole, goes by the handle.
    auto removeMade = [&file] {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
    };
    if (!folders.isTheOneMeant(file.get(), path)) {
        removeMade();
        return FileResult::failure(std::string(text::notWhereChosen) + path, kReparsePointRefused);
    }
    const DWORD error = writeFlushAndClose(file, content);
    if (error != ERROR_SUCCESS) {
        DeleteFileW(target.c_str());
        return failureFor(error);
    }
    return FileResult::success();
}

std::string localTimeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string stamp = "00000000-000000";
    auto put = [&stamp](std::size_t at, unsigned value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            stamp[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, now.wYear, 4);
    put(4, now.wMonth, 2);
    put(6, now.wDay, 2);
    put(9, now.wHour, 2);
    put(11, now.wMinute, 2);
    put(13, now.wSecond, 2);
    return stamp;
}

}  // namespace halvorn::win32

namespace halvorn::win32 {

FileResult removeEmptyFolderWithin(const std::string& folder, const std::string& within) {
    if (folder.empty() || endsWithSeparator(folder)) return failureFor(ERROR_INVALID_NAME);
    VerifiedFolders folders(folder, within);
    if (!folders.failure().ok) return folders.failure();
    // By handle, as a file is deleted: a junction put in the folder's place
    // is opened as itself and refused, never followed.
    bool reparse = false;
    Handle handle(openChecked(folder, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, reparse));
    if (reparse) return reparseFailure(folder);
    if (handle.valid() && !folders.isTheOneMeant(handle.get(), folder))
        return FileResult::failure(std::string(text::notWhereChosen) + folder, kReparsePointRefused);
    if (!handle.valid()) {
        const DWORD error = lastErrorOr(ERROR_ACCESS_DENIED);
        return isAbsent(error) ? FileResult::success() : failureFor(error);
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return failureFor(lastErrorOr(ERROR_DIR_NOT_EMPTY));
    if (!handle.close()) return failureFor(lastErrorOr(ERROR_ACCESS_DENIED));
    return FileResult::success();
}

std::optional<FileStamp> fileStampOf(const std::string& path) {
    if (path.empty() || endsWithSeparator(path)) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

}  // namespace halvorn::win32
