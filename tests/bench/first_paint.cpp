// Measures, for GUI programs, the time from process creation to the first
// painted pixel of the window, and the working set once the program is idle.
//   first_paint.exe RUNS IDLE_MS PROGRAM...
// IDLE_MS is one wait for all, or a comma-separated wait per program: a
// program with nothing to settle after its first paint need not be waited
// for as long as one with a timed start.
// The programs take turns run by run, so a slow spell of the machine weighs
// on all of them alike. One line per program, tab-separated:
//   program  median_ms  min_ms  max_ms  runs  working_set_kib (median)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    HWND hwnd;
};

struct Sample {
    double firstPaintMs;
    SIZE_T workingSet;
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

double millisecondsBetween(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(freq.QuadPart);
}

COLORREF screenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

// A pixel inside the title strip: painted by every program measured, and
// unlike the desktop behind it.
bool painted(HWND hwnd, COLORREF background) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return false;
    const COLORREF c = screenPixel(r.left + 140, r.top + 15);
    return c != CLR_INVALID && c != background;
}

// Starts the program, waits for its first pixel, lets it settle and reads
// its memory, then closes it. False when it never painted.
bool measure(const std::wstring& program, DWORD idleMs, Sample& sample) {
    const COLORREF background = screenPixel(0, 0);
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        fwprintf(stderr, L"cannot start %ls (%lu)\n", program.c_str(), GetLastError());
        return false;
    }
    Found f{pi.dwProcessId, nullptr};
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {  // 20 s at most
        if (!f.hwnd) EnumWindows(findVisible, reinterpret_cast<LPARAM>(&f));
        seen = f.hwnd && painted(f.hwnd, background);
        if (!seen) Sleep(1);
    }
    QueryPerformanceCounter(&now);
    sample.firstPaintMs = millisecondsBetween(start, now);
    Sleep(idleMs);
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    sample.workingSet = GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof(pmc)) ? pmc.WorkingSetSize : 0;
    if (f.hwnd) PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return seen;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "5000" for every program, or "1000,1000,5000": the last given serves the
// rest.
std::vector<DWORD> waitsPerProgram(const wchar_t* list, size_t programs) {
    std::vector<DWORD> waits;
    for (const wchar_t* p = list; *p;) {
        wchar_t* end = nullptr;
        waits.push_back(DWORD(wcstoul(p, &end, 10)));
        p = (*end == L',') ? end + 1 : end + wcslen(end);
    }
    const DWORD last = waits.empty() ? 0 : waits.back();
    waits.resize(programs, last);
    return waits;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fwprintf(stderr, L"usage: first_paint RUNS IDLE_MS[,IDLE_MS...] PROGRAM...\n");
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    const std::vector<std::wstring> programs(argv + 3, argv + argc);
    const std::vector<DWORD> idleMs = waitsPerProgram(argv[2], programs.size());
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::vector<SIZE_T>> memory(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t p = 0; p < programs.size(); ++p) {
            Sample s{};
            if (measure(programs[p], idleMs[p], s)) {
                times[p].push_back(s.firstPaintMs);
                memory[p].push_back(s.workingSet);
            }
        }
    }
    int status = 0;
    for (size_t p = 0; p < programs.size(); ++p) {
        if (times[p].empty()) {
            fwprintf(stderr, L"%ls: no window was ever painted\n", programs[p].c_str());
            status = 1;
            continue;
        }
        const auto range = std::minmax_element(times[p].begin(), times[p].end());
        wprintf(L"%ls\t%.0f\t%.0f\t%.0f\t%lu\t%lu\n", programs[p].c_str(), median(times[p]), *range.first,
                *range.second, static_cast<unsigned long>(times[p].size()),
                static_cast<unsigned long>(median(memory[p]) / 1024));
    }
    return status;
}
