#include "platform/win32/system/files.h"

#include "gamedir/folder_paths.h"
#include "platform/win32/system/text.h"

#include <windows.h>

#include <atomic>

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

}  // namespace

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

std::optional<Bytes> readWholeFile(const std::string& path, std::size_t limit) {
    if (path.empty()) return std::nullopt;
    // Full sharing: the game may have the file open, even for writing.
    Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return std::nullopt;
    // Devices and pipes open like files but are nothing to read whole.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    const unsigned long long size =
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > limit) return std::nullopt;

    // The size is only a hint: the file may grow while we read, so the limit
    // is checked against what actually arrives.
    Bytes content;
    content.reserve(static_cast<std::size_t>(size));
    for (;;) {
        const std::size_t at = content.size();
        const std::size_t room = limit - at;
        // One byte past the limit is enough to know the file is too long.
        const DWORD want = room >= kIoPiece ? kIoPiece : static_cast<DWORD>(room + 1);
        content.resize(at + want);
        DWORD got = 0;
        if (!ReadFile(file.get(), content.data() + at, want, &got, nullptr)) return std::nullopt;
        content.resize(at + got);
        if (got == 0) break;
        if (content.size() > limit) return std::nullopt;
    }
    return content;
}

FileResult deleteFileForcibly(const std::string& path) {
    if (path.empty()) return failureFor(ERROR_INVALID_NAME);
    const std::wstring wide = widen(path);

    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && isAbsent(GetLastError())) return FileResult::success();

    StubbornAttributes stubborn(wide);
    DWORD error = ERROR_SUCCESS;
    if (!stubborn.clear(error)) {
        return isAbsent(error) ? FileResult::success() : failureFor(error);
    }
    if (DeleteFileW(wide.c_str())) return FileResult::success();
    error = lastErrorOr(ERROR_ACCESS_DENIED);
    // Something else may have removed it in the meantime; that is the goal.
    if (isAbsent(error)) return FileResult::success();
    stubborn.restore();
    return failureFor(error);
}

FileResult replaceFileAtomically(const std::string& path, const Bytes& content) {
    // A folder path would put the temporary file inside that folder.
    if (path.empty() || endsWithSeparator(path)) return failureFor(ERROR_INVALID_NAME);
    const std::wstring target = widen(path);

    // Next to the target, so the final move stays within one volume and is
    // a rename. Process id and counter keep concurrent writers apart; a
    // leftover of a crashed run with a recycled id only costs a retry.
    static std::atomic<unsigned long> counter{0};
    // Numbers go through to_string: to_wstring would link in the whole wide
    // printf engine for two integers.
    const std::wstring stem = target + widen(".halvorn-" + std::to_string(GetCurrentProcessId()) + "-");
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = stem + widen(std::to_string(++counter)) + L".tmp";
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            const DWORD error = lastErrorOr(ERROR_CANNOT_MAKE);
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return failureFor(error);
        }
    }
    if (created == INVALID_HANDLE_VALUE) return failureFor(ERROR_FILE_EXISTS);

    Handle file(created);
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
    // The bytes must be on disk before the rename makes them the file, or a
    // crash could leave an empty file where the old one was.
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = lastErrorOr(ERROR_WRITE_FAULT);
    if (!file.close() && error == ERROR_SUCCESS) error = lastErrorOr(ERROR_WRITE_FAULT);
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return failureFor(error);
    }

    StubbornAttributes stubborn(target);
    if (!stubborn.clear(error)) {
        DeleteFileW(temporary.c_str());
        return failureFor(error);
    }
    // ReplaceFileW is not atomic under Wine (it removes the target first);
    // a rename over it is, on both.
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        stubborn.restore();
        DeleteFileW(temporary.c_str());
        return failureFor(error);
    }
    return FileResult::success();
}

bool fileExistsWide(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileResult createFoldersWithin(const std::string& folder, const std::string& base) {
    std::string root = base;
    while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    if (root.empty() || !isWithinFolder(folder, root)) return failureFor(ERROR_INVALID_NAME);
    const DWORD baseAttributes = GetFileAttributesW(widen(root).c_str());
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
        if (CreateDirectoryW(widen(step).c_str(), nullptr)) continue;
        const DWORD error = lastErrorOr(ERROR_CANNOT_MAKE);
        const DWORD attributes = GetFileAttributesW(widen(step).c_str());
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
    ansi->push_back(0);
    // What PathFileExistsA asks, without loading shlwapi (and shcore
    // behind it) before the first paint for this one call.
    return GetFileAttributesA(reinterpret_cast<const char*>(ansi->data())) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace halvorn::win32
