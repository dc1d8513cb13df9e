#include "win32/system/refusals.h"

#include <windows.h>

#include "win32/system/files.h"

namespace halvorn::win32 {
namespace {

// The files a replace works on are small (settings, lists): a larger one
// is judged by size and write time alone.
constexpr std::size_t kLookLimit = 16u << 20;

}  // namespace

unsigned long lastNtStatus() {
    // Asked afresh each time (it is asked only after a refusal): no static
    // for the worker thread to race on.
    using GetLastNtStatus = LONG(NTAPI*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return 0;
    const auto get = reinterpret_cast<GetLastNtStatus>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetLastNtStatus")));
    return get ? static_cast<unsigned long>(get()) : 0;
}

unsigned long attributesAt(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? file_rules::kNoAttributes : attributes;
}

file_rules::FileLook lookAtFile(const std::string& path) {
    file_rules::FileLook look;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) return look;
    look.exists = true;
    look.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    look.lastWrite = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
    if (std::optional<Bytes> content = readWholeFile(path, kLookLimit)) look.content = std::move(*content);
    return look;
}

}  // namespace halvorn::win32
