#include "win32/system/version_resource.h"

#include <windows.h>

#include "win32/system/files.h"
#include "win32/system/system_functions.h"

namespace halvorn::win32 {
namespace {

using GetFileVersionInfoSizeFn = DWORD WINAPI(LPCWSTR, LPDWORD);
using GetFileVersionInfoFn = BOOL WINAPI(LPCWSTR, DWORD, DWORD, LPVOID);

}  // namespace

std::optional<Bytes> versionResourceOf(const std::string& path) {
    // Looked up when a module needs it, not imported: few scans meet one,
    // and the first paint should not wait for one more library. Loaded and
    // freed per call, so that the worker thread shares no state with the
    // windows' thread.
    HMODULE library = loadSystemLibrary(L"version.dll");
    auto* sizeOf = functionIn<GetFileVersionInfoSizeFn>(library, "GetFileVersionInfoSizeW");
    auto* infoOf = functionIn<GetFileVersionInfoFn>(library, "GetFileVersionInfoW");
    std::optional<Bytes> resource;
    const std::wstring wide = systemPath(path);
    DWORD unused = 0;
    const DWORD size = sizeOf && infoOf && !wide.empty() ? sizeOf(wide.c_str(), &unused) : 0;
    if (size > 0) {
        Bytes bytes(size);
        if (infoOf(wide.c_str(), 0, size, bytes.data())) resource = std::move(bytes);
    }
    if (library) FreeLibrary(library);
    return resource;
}

}  // namespace halvorn::win32
