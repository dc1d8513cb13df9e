#include "win32/system/common_controls.h"

#include <commctrl.h>

#include "win32/system/system_functions.h"
#include "resources/resource_ids.h"

namespace halvorn::win32::controls {
namespace {

// The activation context of the manifest that asks for the common controls
// 6; made once, kept for the life of the process. Null when the system
// cannot make it: the windows are then the system's plain ones.
HANDLE styledContext() {
    static const HANDLE context = [] {
        ACTCTXW request{};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = GetModuleHandleW(nullptr);
        request.lpResourceName = MAKEINTRESOURCEW(IDR_STYLED_CONTROLS_MANIFEST);
        const HANDLE made = CreateActCtxW(&request);
        return made == INVALID_HANDLE_VALUE ? HANDLE{} : made;
    }();
    return context;
}

HMODULE commonControls() {
    static const HMODULE module = [] {
        StyledScope styled;
        // Under the context the system takes the name to the common
        // controls 6 in its side-by-side store before any folder is
        // searched. Without the context the plain name would search
        // folders, so then only the system folder's copy will do.
        return styledContext() ? LoadLibraryW(L"comctl32.dll") : loadSystemLibrary(L"comctl32.dll");
    }();
    return module;
}

}  // namespace

StyledScope::StyledScope() {
    if (const HANDLE context = styledContext()) active_ = ActivateActCtx(context, &cookie_) != FALSE;
}

StyledScope::~StyledScope() {
    if (active_) DeactivateActCtx(0, cookie_);
}

bool registerClasses(DWORD classes) {
    using InitCommonControlsExCall = BOOL WINAPI(const INITCOMMONCONTROLSEX*);
    static auto* const init = functionIn<InitCommonControlsExCall>(commonControls(), "InitCommonControlsEx");
    if (!init) return false;
    StyledScope styled;
    const INITCOMMONCONTROLSEX request{sizeof(request), classes};
    return init(&request) != FALSE;
}

}  // namespace halvorn::win32::controls
