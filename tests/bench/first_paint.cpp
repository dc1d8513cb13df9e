// Measures, for a GUI program, the time from process creation to the first
// painted pixel of its window, and its memory once it is idle. Prints the
// median of several runs:  first_paint.exe PROGRAM [RUNS]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    HWND hwnd;
};

BOOL CALLBACK findVisible(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
        f->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

double seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
    return double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

// A pixel inside the title strip: painted by both programs, and unlike the
// desktop behind it.
bool painted(HWND hwnd, COLORREF background) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return false;
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, r.left + 140, r.top + 15);
    ReleaseDC(nullptr, screen);
    return c != CLR_INVALID && c != background;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: first_paint PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? _wtoi(argv[2]) : 5;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    std::vector<double> times;
    SIZE_T workingSet = 0;
    for (int run = 0; run < runs; ++run) {
        HDC screen = GetDC(nullptr);
        const COLORREF background = GetPixel(screen, 0, 0);
        ReleaseDC(nullptr, screen);

        std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        LARGE_INTEGER start, now;
        QueryPerformanceCounter(&start);
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            fwprintf(stderr, L"cannot start %ls (%lu)\n", argv[1], GetLastError());
            return 1;
        }
        Found f{pi.dwProcessId, nullptr};
        bool seen = false;
        for (int i = 0; i < 20000 && !seen; ++i) {  // 20 s at most
            if (!f.hwnd) EnumWindows(findVisible, reinterpret_cast<LPARAM>(&f));
            seen = f.hwnd && painted(f.hwnd, background);
            if (!seen) Sleep(1);
        }
        QueryPerformanceCounter(&now);
        if (seen) times.push_back(seconds(start, now, freq) * 1000.0);
        Sleep(1500);  // let it settle before reading its memory
        PROCESS_MEMORY_COUNTERS pmc{};
        pmc.cb = sizeof(pmc);
        if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc))) workingSet = pmc.WorkingSetSize;
        if (f.hwnd) PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (times.empty()) {
        fwprintf(stderr, L"no window was ever painted\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    printf("first paint: median %.0f ms, min %.0f ms, max %.0f ms over %zu runs; working set %zu KiB\n",
           times[times.size() / 2], times.front(), times.back(), times.size(), size_t(workingSet / 1024));
    return 0;
}
