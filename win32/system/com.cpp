/*
 * Loads ole32.dll at first use and calls CoInitializeEx, CoCreateInstance, CoTaskMemFree and
 * CoUninitialize through looked-up pointers. One file-wide state records whether start() began COM
 * itself, found it running in another apartment model, or failed. createInstance starts COM on
 * demand, and stop() ends only what start() began.
 */
#include "win32/system/com.h"

#include "win32/system/system_functions.h"

namespace halvorn::win32::com {
namespace {

HMODULE ole32() {
    static const HMODULE module = loadSystemLibrary(L"ole32.dll");
    return module;
}

template <class Fn>
Fn* ole32Function(const char* name) {
    return functionIn<Fn>(ole32(), name);
}

// Unusable is final, so start() never retries after a failure; only stop() turns Ours back into
// NotTried.
enum class State { NotTried, Ours, Usable, Unusable };
State state = State::NotTried;

}  // namespace

bool start() {
    if (state == State::NotTried) {
        static auto* initialize = ole32Function<decltype(::CoInitializeEx)>("CoInitializeEx");
        const HRESULT hr = initialize ? initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
                                      : E_FAIL;
        // Already started in another apartment model (by a host process):
        // usable, but not ours to end.
        state = SUCCEEDED(hr) ? State::Ours : hr == RPC_E_CHANGED_MODE ? State::Usable : State::Unusable;
    }
    return state == State::Ours || state == State::Usable;
}

HRESULT createInstance(REFCLSID cls, REFIID iid, void** object) {
    *object = nullptr;
    static auto* create = ole32Function<decltype(::CoCreateInstance)>("CoCreateInstance");
    // A missing function and COM that cannot be started both give CO_E_NOTINITIALIZED, with
    // *object already null.
    if (!start() || !create) return CO_E_NOTINITIALIZED;
    return create(cls, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

void freeTaskMemory(void* memory) {
    if (!memory) return;
    static auto* free = ole32Function<decltype(::CoTaskMemFree)>("CoTaskMemFree");
    if (free) free(memory);
}

void stop() {
    if (state != State::Ours) return;
    if (auto* uninitialize = ole32Function<decltype(::CoUninitialize)>("CoUninitialize")) uninitialize();
    state = State::NotTried;
}

}  // namespace halvorn::win32::com
