// halvorn_event_spy.dll: the probe's ears inside the program. The system
// loads it into the program under test for an in-context accessibility
// event hook (Wine delivers no out-of-context events across processes);
// each event about a window's client area is passed to the probe's
// message-only window, which prints it.
#include <windows.h>

extern "C" __declspec(dllexport) void CALLBACK spyEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object,
                                                        LONG child, DWORD, DWORD) {
    if (object != OBJID_CLIENT || child != CHILDID_SELF) return;
    if (HWND probe = FindWindowExW(HWND_MESSAGE, nullptr, L"HalvornProbeEvents", nullptr))
        PostMessageW(probe, WM_APP, event, reinterpret_cast<LPARAM>(hwnd));
}
