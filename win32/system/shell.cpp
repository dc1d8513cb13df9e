/*
 * Wraps four shell functions. Each is looked up in shell32 the first time it is called and kept in
 * a function-local static, so later calls skip the lookup. When the DLL or the function is
 * missing, dragQueryFile returns 0, dragFinish does nothing, and the other two set their
 * out-pointer to null and return E_FAIL.
 */
#include "win32/system/shell.h"

#include "win32/system/system_functions.h"

namespace halvorn::win32::shell {
namespace {

// shell32 is one of the system's known DLLs: it always comes from the
// system folder, never from beside the program.
template <class Fn>
Fn* shellFunction(const char* name) {
    // The static belongs to each instantiation, so every function type loads the library once. C++
    // makes this initialization safe when several threads make their first call at the same time.
    static const HMODULE shell32 = loadSystemLibrary(L"shell32.dll");
    return functionIn<Fn>(shell32, name);
}

}  // namespace

UINT dragQueryFile(HDROP drop, UINT index, wchar_t* path, UINT size) {
    static auto* query = shellFunction<decltype(::DragQueryFileW)>("DragQueryFileW");
    return query ? query(drop, index, path, size) : 0;
}

void dragFinish(HDROP drop) {
    static auto* finish = shellFunction<decltype(::DragFinish)>("DragFinish");
    if (finish) finish(drop);
}

HRESULT getKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
    static auto* get = shellFunction<decltype(::SHGetKnownFolderPath)>("SHGetKnownFolderPath");
    if (!get) {
        *path = nullptr;
        return E_FAIL;
    }
    return get(id, flags, token, path);
}

HRESULT createItemFromParsingName(PCWSTR path, IBindCtx* context, REFIID iid, void** item) {
    static auto* create = shellFunction<decltype(::SHCreateItemFromParsingName)>("SHCreateItemFromParsingName");
    if (!create) {
        *item = nullptr;
        return E_FAIL;
    }
    return create(path, context, iid, item);
}

}  // namespace halvorn::win32::shell
