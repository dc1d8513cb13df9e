// halvorn_probe: looks at and pokes the windows of another program in the
// same Wine prefix, so that end-to-end tests written in Python can drive the
// program the way a person would, from outside.
//
//   halvorn_probe tree [all]                 JSON of the top-level windows and their descendants
//   halvorn_probe click HWND                 post BM_CLICK
//   halvorn_probe settext HWND TEXT          send WM_SETTEXT
//   halvorn_probe close HWND                 post WM_CLOSE
//   halvorn_probe key HWND VK [ctrl] [shift] post the key's down and up messages
//   halvorn_probe acc HWND                   JSON of the window's accessible role, state and name
//   halvorn_probe editview HWND              JSON of what a one-line edit box shows of its text
//   halvorn_probe drop HWND PATH...          drop the paths on the window as the shell would
//   halvorn_probe shortcut LNK TARGET        make a shell shortcut LNK pointing at TARGET
//   halvorn_probe listview HWND              JSON of a report list view's column headings and rows:
//                                            each row's cell texts and its check box (0 none,
//                                            1 unticked, 2 ticked)
//   halvorn_probe tickrow HWND ROW 0|1       untick or tick a row's check box as a click would
//   halvorn_probe clipboard                  JSON of the clipboard's Unicode text (null: none)
//   halvorn_probe events PID MS              JSON lines of the accessibility events (name change
//                                            to live region change) about the client areas of
//                                            the process's windows for MS ms, after a line
//                                            "ready" once listening; exit code 4: other bitness
//   halvorn_probe serve                      any of the commands above but events, one per line
//                                            of stdin, for as long as stdin is open: each line
//                                            holds the command's words, each as the hex digits
//                                            of its UTF-8; each answer is a line "CODE OUT ERR"
//                                            (exit code, then the byte counts of the command's
//                                            output and error text) followed by those bytes.
//                                            A test polls many times a second, and starting a
//                                            Wine process for each poll costs more than the
//                                            poll itself.
//
// HWND is decimal or 0x-prefixed hexadecimal, as printed by `tree`.
// Exit codes: 0 done, 1 bad usage, 2 no such window, 3 the window refused.
//
// Output is UTF-8 bytes written straight to the handle: stdout is a pipe to
// Python, and the wide console calls would either fail on a pipe or go
// through a code page.

#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A program that stops pumping messages must not stall a test's polling: a
// window that does not answer costs at most this, and one that Windows
// already counts as hung costs nothing (SMTO_ABORTIFHUNG).
constexpr UINT kTextTimeoutMs = 1000;
constexpr LRESULT kTextLimit = 1 << 20;

void writeAll(HANDLE handle, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD chunk = left > 65536 ? 65536 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle, p, chunk, &written, nullptr) || written == 0) return;
        p += written;
        left -= written;
    }
}

// While serving, a command's output and error text are kept for its answer.
std::string* servedOut = nullptr;
std::string* servedErr = nullptr;

void out(const std::string& bytes) {
    if (servedOut) *servedOut += bytes;
    else writeAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}
void err(const std::string& bytes) {
    if (servedErr) *servedErr += bytes;
    else writeAll(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

void appendEscapedUnit(std::string& s, unsigned unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", unit);
    s += buf;
}

// JSON string from UTF-16. A lone surrogate stays a \u escape rather than
// turning into U+FFFD, so the test sees exactly what the control holds.
std::string jsonString(const std::wstring& w) {
    std::string s = "\"";
    for (size_t i = 0; i < w.size(); ++i) {
        unsigned c = w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            s += utf8(w.substr(i, 2));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            appendEscapedUnit(s, c);
        } else if (c == '"') {
            s += "\\\"";
        } else if (c == '\\') {
            s += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            appendEscapedUnit(s, c);
        } else if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            s += utf8(std::wstring(1, static_cast<wchar_t>(c)));
        }
    }
    s += '"';
    return s;
}

std::string num(unsigned long long v) { return std::to_string(v); }
std::string num(long long v) { return std::to_string(v); }
std::string hwndNum(HWND h) { return num(static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(h))); }
std::string boolean(bool b) { return b ? "true" : "false"; }

std::wstring className(HWND h) {
    wchar_t buf[256] = {};
    int n = GetClassNameW(h, buf, 256);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// WM_GETTEXT is the only way to read another process's edit control;
// GetWindowText would return an empty string for it. `ok` is false when the
// window did not answer in time.
std::wstring windowText(HWND h, bool& ok) {
    DWORD_PTR length = 0;
    ok = SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kTextTimeoutMs, &length) != 0;
    if (!ok) return {};
    if (static_cast<LRESULT>(length) > kTextLimit) length = kTextLimit;
    std::vector<wchar_t> buf(length + 2, L'\0');
    DWORD_PTR copied = 0;
    ok = SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, kTextTimeoutMs, &copied) != 0;
    if (!ok) return {};
    if (copied > buf.size() - 1) copied = buf.size() - 1;
    return std::wstring(buf.data(), copied);
}

std::string rectJson(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return "[" + num(static_cast<long long>(r.left)) + "," + num(static_cast<long long>(r.top)) + "," +
           num(static_cast<long long>(r.right)) + "," + num(static_cast<long long>(r.bottom)) + "]";
}

std::string commonFields(HWND h, std::wstring& text) {
    bool textOk = true;
    text = windowText(h, textOk);
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(h, &pid);
    std::string s;
    s += "\"hwnd\":" + hwndNum(h);
    s += ",\"class\":" + jsonString(className(h));
    s += ",\"text\":" + jsonString(text);
    s += ",\"text_ok\":" + boolean(textOk);
    s += ",\"pid\":" + num(static_cast<unsigned long long>(pid));
    s += ",\"tid\":" + num(static_cast<unsigned long long>(tid));
    s += ",\"visible\":" + boolean(IsWindowVisible(h) != FALSE);
    s += ",\"enabled\":" + boolean(IsWindowEnabled(h) != FALSE);
    s += ",\"style\":" + num(static_cast<unsigned long long>(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE))));
    s += ",\"exstyle\":" + num(static_cast<unsigned long long>(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE))));
    s += ",\"rect\":" + rectJson(h);
    return s;
}

// Descendants in EnumChildWindows order (depth first, parents before their
// children), flat, each naming its parent: easier to search from Python
// than a nested tree.
BOOL CALLBACK collectChild(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

std::string childJson(HWND h) {
    std::wstring text;
    std::string s = "{" + commonFields(h, text);
    s += ",\"parent\":" + hwndNum(GetAncestor(h, GA_PARENT));
    s += ",\"id\":" + num(static_cast<long long>(GetDlgCtrlID(h)));
    // An icon static (a message box's icon) may exist with no icon in it.
    if ((GetWindowLongPtrW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && className(h) == L"Static") {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(h, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kTextTimeoutMs, &icon);
        s += ",\"icon\":" + boolean(icon != 0);
    }
    s += "}";
    return s;
}

std::string topJson(HWND h) {
    std::wstring text;
    std::string s = "{" + commonFields(h, text);
    s += ",\"title\":" + jsonString(text);
    s += ",\"owner\":" + hwndNum(GetWindow(h, GW_OWNER));
    s += ",\"iconic\":" + boolean(IsIconic(h) != FALSE);
    s += ",\"foreground\":" + boolean(GetForegroundWindow() == h);
    // The keyboard focus of the window's thread: which of its controls
    // keys go to, readable from outside where GetFocus is not.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    const DWORD thread = GetWindowThreadProcessId(h, nullptr);
    s += ",\"focus\":" + hwndNum(GetGUIThreadInfo(thread, &gui) ? gui.hwndFocus : nullptr);
    std::vector<HWND> children;
    EnumChildWindows(h, collectChild, reinterpret_cast<LPARAM>(&children));
    s += ",\"children\":[";
    for (size_t i = 0; i < children.size(); ++i) {
        if (i) s += ",";
        s += childJson(children[i]);
    }
    s += "]}";
    return s;
}

// Windows that Wine or COM make for their own use: noise in every tree that
// would only bury the program's own windows in failure messages.
bool isInternal(HWND h) {
    static const wchar_t* const internal[] = {
        L"IME", L"MSCTFIME UI", L"OleMainThreadWndClass", L"OleDdeWndClass",
        L"WorkerW", L"Progman", L"Shell_TrayWnd",
    };
    // Menus, drop-down lists and tooltips exist hidden all the time, but a
    // test may well want one while it is open.
    static const wchar_t* const hiddenPopups[] = {L"#32768", L"ComboLBox", L"tooltips_class32"};
    const std::wstring cls = className(h);
    if (cls.rfind(L"__wine", 0) == 0 || cls.rfind(L"WineDde", 0) == 0) return true;
    for (const wchar_t* name : internal) {
        if (cls == name) return true;
    }
    for (const wchar_t* name : hiddenPopups) {
        if (cls == name && !IsWindowVisible(h)) return true;
    }
    return false;
}

struct TopCollect {
    bool all;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectTop(HWND h, LPARAM lp) {
    auto* c = reinterpret_cast<TopCollect*>(lp);
    if (!c->all) {
        if (isInternal(h)) return TRUE;
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == GetCurrentProcessId()) return TRUE;
    }
    c->windows.push_back(h);
    return TRUE;
}

int cmdTree(bool all) {
    TopCollect c{all, {}};
    EnumWindows(collectTop, reinterpret_cast<LPARAM>(&c));
    std::string s = "{\"windows\":[";
    bool first = true;
    for (HWND h : c.windows) {
        // A window destroyed while we walk is simply left out.
        if (!IsWindow(h)) continue;
        if (!first) s += ",";
        first = false;
        s += topJson(h);
    }
    s += "]}\n";
    out(s);
    return 0;
}

bool parseHwnd(const wchar_t* arg, HWND& h) {
    if (!arg || !*arg) return false;
    wchar_t* end = nullptr;
    unsigned long long v = std::wcstoull(arg, &end, 0);
    if (!end || *end != L'\0') return false;
    h = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(v));
    return true;
}

int usage(const std::string& why) {
    err("halvorn_probe: " + why +
        "\nusage: halvorn_probe tree [all] | click HWND | settext HWND TEXT | close HWND |"
        " key HWND VK [ctrl] [shift] | acc HWND | editview HWND | drop HWND PATH... | shortcut LNK TARGET | events PID MS | pings HWND MS\n");
    return 1;
}

int windowArg(const wchar_t* arg, HWND& h) {
    if (!parseHwnd(arg, h)) return usage("not a window handle: " + utf8(arg ? arg : L""));
    if (!IsWindow(h)) {
        err("halvorn_probe: no such window: " + utf8(arg) + "\n");
        return 2;
    }
    return 0;
}

int posted(BOOL ok, const char* what) {
    if (ok) return 0;
    err(std::string("halvorn_probe: ") + what + " failed, error " + num(static_cast<unsigned long long>(GetLastError())) + "\n");
    return 3;
}

int cmdSetText(HWND h, const wchar_t* text) {
    DWORD_PTR result = 0;
    // Sent, not posted: the text pointer must stay valid until the target
    // copied it, and the caller wants the text in place when we return.
    if (!SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG | SMTO_BLOCK, 10000, &result))
        return posted(FALSE, "WM_SETTEXT");
    if (!result) {
        err("halvorn_probe: the window refused the text\n");
        return 3;
    }
    return 0;
}

// Down and up messages for the key, with the modifiers' own messages around
// it so a handler that checks the message stream sees them. GetKeyState in
// the target reads its own thread's key state, which posting cannot change;
// a test that needs held modifiers must use xdotool instead.
int cmdKey(HWND h, const wchar_t* vkArg, bool ctrl, bool shift) {
    wchar_t* end = nullptr;
    unsigned long vk = std::wcstoul(vkArg, &end, 0);
    if (!end || *end != L'\0' || vk == 0 || vk > 0xFE) return usage("not a virtual-key code: " + utf8(vkArg));
    auto lparam = [](UINT key, bool up) {
        UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
        if (up) lp |= (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
        return lp;
    };
    BOOL ok = TRUE;
    if (ctrl) ok = ok && PostMessageW(h, WM_KEYDOWN, VK_CONTROL, lparam(VK_CONTROL, false));
    if (shift) ok = ok && PostMessageW(h, WM_KEYDOWN, VK_SHIFT, lparam(VK_SHIFT, false));
    ok = ok && PostMessageW(h, WM_KEYDOWN, vk, lparam(vk, false));
    if (!ok) return posted(ok, "PostMessage of the key");
    // The key may close the window before its release is posted (Escape
    // does, on a busy machine the program is quicker than we are): the key
    // went in, and there is nothing left to release it to.
    BOOL released = PostMessageW(h, WM_KEYUP, vk, lparam(vk, true));
    if (shift) released = released && PostMessageW(h, WM_KEYUP, VK_SHIFT, lparam(VK_SHIFT, true));
    if (ctrl) released = released && PostMessageW(h, WM_KEYUP, VK_CONTROL, lparam(VK_CONTROL, true));
    if (!released && GetLastError() == ERROR_INVALID_WINDOW_HANDLE && !IsWindow(h)) return 0;
    return posted(released, "PostMessage of the key's release");
}

// How long the window's thread takes to answer: WM_NULL sent again and
// again for `msArg` milliseconds, 10 ms apart; the longest round trip is
// what a person feels as a hang. A window that goes away ends the count.
int cmdPings(HWND h, const wchar_t* msArg) {
    wchar_t* end = nullptr;
    const unsigned long ms = std::wcstoul(msArg, &end, 10);
    if (!end || *end != L'\0' || ms == 0) return usage("not a number of milliseconds: " + utf8(msArg));
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    const ULONGLONG began = GetTickCount64();
    const ULONGLONG until = began + ms;
    ULONGLONG worstAt = 0;
    double worst = 0, total = 0;
    unsigned long count = 0, unanswered = 0;
    while (GetTickCount64() < until && IsWindow(h)) {
        DWORD_PTR result = 0;
        QueryPerformanceCounter(&start);
        const LRESULT answered = SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
        QueryPerformanceCounter(&stop);
        const double took = 1000.0 * static_cast<double>(stop.QuadPart - start.QuadPart) /
                            static_cast<double>(frequency.QuadPart);
        if (!answered) {
            if (!IsWindow(h)) break;
            ++unanswered;
        }
        ++count;
        total += took;
        if (took > worst) {
            worst = took;
            worstAt = GetTickCount64() - began;
        }
        Sleep(10);
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "{\"count\":%lu,\"worst_ms\":%.1f,\"worst_at_ms\":%lu,\"mean_ms\":%.2f,\"unanswered\":%lu}\n", count,
                  worst, static_cast<unsigned long>(worstAt), count ? total / count : 0.0, unanswered);
    out(line);
    return 0;
}

// MinGW's oleacc import library has a symbol of this name that is no GUID.
constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The role, state and name that a screen reader gets for the window's
// client area, through the same request a screen reader makes.
int cmdAcc(HWND h) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* acc = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                                  reinterpret_cast<void**>(&acc));
    if (FAILED(hr) || !acc) {
        err("halvorn_probe: no accessible object, error " + num(static_cast<unsigned long long>(static_cast<DWORD>(hr))) + "\n");
        return 3;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{}, state{};
    BSTR name = nullptr;
    const bool roleOk = SUCCEEDED(acc->get_accRole(self, &role)) && role.vt == VT_I4;
    const bool stateOk = SUCCEEDED(acc->get_accState(self, &state)) && state.vt == VT_I4;
    const bool nameOk = SUCCEEDED(acc->get_accName(self, &name)) && name;
    std::string s = "{\"role\":" + (roleOk ? num(static_cast<long long>(role.lVal)) : std::string("null"));
    s += ",\"state\":" + (stateOk ? num(static_cast<long long>(state.lVal)) : std::string("null"));
    s += ",\"name\":" + (nameOk ? jsonString(std::wstring(name, SysStringLen(name))) : std::string("null"));
    s += "}\n";
    if (name) SysFreeString(name);
    acc->Release();
    CoUninitialize();
    out(s);
    return 0;
}

// Where the first and the last character of a one-line edit box stand in
// its client area: a negative first means the text is scrolled left.
int cmdEditView(HWND h) {
    DWORD_PTR length = 0, first = 0, last = 0;
    const UINT flags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, flags, kTextTimeoutMs, &length) ||
        !SendMessageTimeoutW(h, EM_POSFROMCHAR, 0, 0, flags, kTextTimeoutMs, &first) ||
        !SendMessageTimeoutW(h, EM_POSFROMCHAR, length ? length - 1 : 0, 0, flags, kTextTimeoutMs, &last))
        return posted(FALSE, "asking the edit box");
    RECT client{};
    GetClientRect(h, &client);
    auto x = [](DWORD_PTR pos) { return static_cast<long long>(static_cast<short>(LOWORD(pos))); };
    out("{\"length\":" + num(static_cast<unsigned long long>(length)) + ",\"first_x\":" + num(x(first)) +
        ",\"last_x\":" + num(x(last)) + ",\"width\":" + num(static_cast<long long>(client.right)) + "}\n");
    return 0;
}

// A drop as the shell makes it: a DROPFILES block with the paths, handed
// over with WM_DROPFILES. The shell's block is memory of the receiving
// process, so this one is written there too. It is not from that
// process's heap, so the receiver's DragFinish cannot free it; Wine
// refuses that free without harm, and the test process ends soon after.
int cmdDrop(HWND h, int count, wchar_t** paths) {
    std::vector<wchar_t> list;
    for (int i = 0; i < count; ++i) {
        list.insert(list.end(), paths[i], paths[i] + wcslen(paths[i]));
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    DROPFILES header{};
    header.pFiles = sizeof(header);
    RECT client{};
    GetClientRect(h, &client);
    header.pt = {client.right / 2, client.bottom / 2};
    header.fWide = TRUE;
    std::vector<char> block(sizeof(header) + list.size() * sizeof(wchar_t));
    memcpy(block.data(), &header, sizeof(header));
    memcpy(block.data() + sizeof(header), list.data(), list.size() * sizeof(wchar_t));

    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return posted(FALSE, "OpenProcess");
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const BOOL written = remote && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    CloseHandle(process);
    if (!written) return posted(FALSE, "writing the drop into the process");
    return posted(PostMessageW(h, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0), "PostMessage WM_DROPFILES");
}


LRESULT CALLBACK eventWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_APP) return DefWindowProcW(w, msg, wp, lp);
    HWND h = reinterpret_cast<HWND>(lp);
    bool ok = true;
    out("{\"event\":" + num(static_cast<unsigned long long>(wp)) + ",\"hwnd\":" + hwndNum(h) +
        ",\"text\":" + jsonString(windowText(h, ok)) + "}\n");
    return 0;
}

bool sameBitness(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    BOOL theirs = FALSE, ours = FALSE;
    const bool known = process && IsWow64Process(process, &theirs) && IsWow64Process(GetCurrentProcess(), &ours);
    if (process) CloseHandle(process);
    return !known || theirs == ours;
}

int cmdShortcut(const wchar_t* lnk, const wchar_t* target) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link));
    if (SUCCEEDED(hr)) hr = link->SetPath(target);
    if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) hr = file->Save(lnk, TRUE);
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return posted(SUCCEEDED(hr), "making the shortcut");
}

// Wine hands accessibility events to another process only through a hook
// that runs inside the program, so the hook is the spy library beside the
// probe, and it reports back to a window of ours.
int cmdEvents(const wchar_t* pidArg, const wchar_t* msArg) {
    wchar_t* end = nullptr;
    const unsigned long pid = std::wcstoul(pidArg, &end, 0);
    if (!end || *end) return usage("not a process id: " + utf8(pidArg));
    const unsigned long ms = std::wcstoul(msArg, &end, 0);
    if (!end || *end) return usage("not a number of milliseconds: " + utf8(msArg));
    if (!sameBitness(pid)) {
        err("halvorn_probe: the spy library cannot go into a process of the other bitness\n");
        return 4;
    }
    std::wstring spyPath(MAX_PATH, L'\0');
    spyPath.resize(GetModuleFileNameW(nullptr, &spyPath[0], MAX_PATH));
    spyPath = spyPath.substr(0, spyPath.find_last_of(L'\\') + 1) + L"halvorn_event_spy.dll";
    HMODULE spy = LoadLibraryW(spyPath.c_str());
    auto proc = spy ? reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(GetProcAddress(spy, "spyEvent"))) : nullptr;
    if (!proc) return posted(FALSE, "loading halvorn_event_spy.dll");
    WNDCLASSW cls{};
    cls.lpfnWndProc = eventWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"HalvornProbeEvents";
    RegisterClassW(&cls);
    HWND window = CreateWindowW(cls.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    HWINEVENTHOOK hook = window ? SetWinEventHook(EVENT_OBJECT_NAMECHANGE, 0x8019, spy, proc, pid, 0, WINEVENT_INCONTEXT)
                                : nullptr;
    if (!hook) return posted(FALSE, "SetWinEventHook");
    out("ready\n");
    const ULONGLONG until = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    UnhookWinEvent(hook);
    DestroyWindow(window);
    return 0;
}

}  // namespace

// Memory in another process for the list view messages that carry a
// pointer: the control reads and writes it in its own address space.
class RemoteBuffer {
public:
    RemoteBuffer(HWND h, size_t size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    bool ok() const { return address_ != nullptr; }
    char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
    bool write(size_t offset, const void* data, size_t size) const {
        SIZE_T done = 0;
        return WriteProcessMemory(process_, at(offset), data, size, &done) && done == size;
    }
    bool read(size_t offset, void* data, size_t size) const {
        SIZE_T done = 0;
        return ReadProcessMemory(process_, at(offset), data, size, &done) && done == size;
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

LRESULT sendTimed(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool& ok) {
    DWORD_PTR result = 0;
    ok = SendMessageTimeoutW(h, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, kTextTimeoutMs, &result) != 0;
    return static_cast<LRESULT>(result);
}

constexpr int kCellChars = 1024;

// One cell's text, read through an LVITEMW and a text buffer in the target.
std::wstring cellText(HWND h, const RemoteBuffer& remote, int row, int column, bool& ok) {
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = kCellChars;
    item.pszText = reinterpret_cast<LPWSTR>(remote.at(sizeof(LVITEMW)));
    if (!remote.write(0, &item, sizeof(item))) return ok = false, std::wstring();
    const LRESULT length = sendTimed(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                     reinterpret_cast<LPARAM>(remote.at(0)), ok);
    if (!ok) return {};
    std::vector<wchar_t> text(kCellChars, L'\0');
    if (!remote.read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t))) return ok = false, std::wstring();
    const size_t n = length > 0 && length < kCellChars ? static_cast<size_t>(length) : 0;
    return std::wstring(text.data(), n);
}

int cmdListView(HWND h) {
    RemoteBuffer remote(h, sizeof(LVITEMW) + kCellChars * sizeof(wchar_t));
    if (!remote.ok()) return err("cannot reach the list view's process\n"), 3;
    bool ok = true;
    HWND header = reinterpret_cast<HWND>(sendTimed(h, LVM_GETHEADER, 0, 0, ok));
    const int columns = header ? static_cast<int>(sendTimed(header, HDM_GETITEMCOUNT, 0, 0, ok)) : 0;
    std::string s = "{\"columns\":[";
    for (int c = 0; c < columns && ok; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cchTextMax = kCellChars;
        column.pszText = reinterpret_cast<LPWSTR>(remote.at(sizeof(LVITEMW)));
        remote.write(0, &column, sizeof(column));
        sendTimed(h, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(remote.at(0)), ok);
        std::vector<wchar_t> text(kCellChars, L'\0');
        remote.read(0, &column, sizeof(column));
        remote.read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t));
        text.back() = L'\0';
        if (c) s += ",";
        s += "{\"title\":" + jsonString(text.data()) + ",\"width\":" + num(static_cast<long long>(column.cx)) + "}";
    }
    s += "],\"rows\":[";
    const int rows = static_cast<int>(sendTimed(h, LVM_GETITEMCOUNT, 0, 0, ok));
    for (int r = 0; r < rows && ok; ++r) {
        if (r) s += ",";
        s += "{\"cells\":[";
        for (int c = 0; c < (columns ? columns : 1); ++c) {
            if (c) s += ",";
            s += jsonString(cellText(h, remote, r, c, ok));
        }
        const LRESULT state = sendTimed(h, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_STATEIMAGEMASK, ok);
        s += "],\"check\":" + num(static_cast<long long>((state & LVIS_STATEIMAGEMASK) >> 12)) + "}";
    }
    s += "]}\n";
    if (!ok) return err("the list view did not answer\n"), 3;
    out(s);
    return 0;
}

// What a click on the check box does: the list view asks its parent first,
// which may refuse.
int cmdTickRow(HWND h, const wchar_t* rowArg, const wchar_t* onArg) {
    RemoteBuffer remote(h, sizeof(LVITEMW));
    if (!remote.ok()) return err("cannot reach the list view's process\n"), 3;
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(std::wcscmp(onArg, L"1") == 0 ? 2 : 1);
    if (!remote.write(0, &item, sizeof(item))) return 3;
    bool ok = true;
    const LRESULT done = sendTimed(h, LVM_SETITEMSTATE, static_cast<WPARAM>(std::wcstol(rowArg, nullptr, 10)),
                                   reinterpret_cast<LPARAM>(remote.at(0)), ok);
    out(std::string("{\"accepted\":") + (ok && done ? "true" : "false") + "}\n");
    return ok ? 0 : 3;
}

int cmdClipboard() {
    std::string s = "null";
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!OpenClipboard(nullptr)) {
            Sleep(50);
            continue;
        }
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                s = jsonString(text);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        out("{\"text\":" + s + "}\n");
        return 0;
    }
    return err("the clipboard stayed busy\n"), 3;
}

int runCommand(int argc, wchar_t** argv);

std::wstring fromUtf8(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// One word of a served line: hex digits of UTF-8 bytes. False when the
// digits are no such thing.
bool hexWord(const std::string& hex, std::wstring& word) {
    if (hex.size() % 2) return false;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (!end || *end) return false;
        bytes += static_cast<char>(v);
    }
    word = fromUtf8(bytes);
    return true;
}

std::string answerFor(const std::string& line) {
    std::vector<std::wstring> words{L"halvorn_probe"};
    bool wellFormed = true;
    for (size_t at = 0; at < line.size() && wellFormed;) {
        const size_t space = line.find(' ', at);
        const size_t end = space == std::string::npos ? line.size() : space;
        std::wstring word;
        if (end > at) {
            wellFormed = hexWord(line.substr(at, end - at), word);
            words.push_back(word);
        }
        at = end + 1;
    }
    std::string output, errors;
    servedOut = &output;
    servedErr = &errors;
    int code = 1;
    if (!wellFormed) {
        usage("a served line holds words of hex digits");
    } else if (words.size() > 1 && words[1] == L"events") {
        usage("events runs in a process of its own, not served");
    } else {
        std::vector<wchar_t*> argv;
        for (auto& w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        code = runCommand(static_cast<int>(words.size()), argv.data());
    }
    servedOut = servedErr = nullptr;
    return std::to_string(code) + " " + std::to_string(output.size()) + " " + std::to_string(errors.size()) + "\n" +
           output + errors;
}

int cmdServe() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(input, buf, sizeof buf, &got, nullptr) && got > 0) {
        pending.append(buf, got);
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out(answerFor(line));
        }
    }
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"serve") return cmdServe();
    return runCommand(argc, argv);
}

int runCommand(int argc, wchar_t** argv) {
    if (argc < 2) return usage("no command");
    const std::wstring cmd = argv[1];

    if (cmd == L"tree") {
        if (argc == 2) return cmdTree(false);
        if (argc == 3 && std::wstring(argv[2]) == L"all") return cmdTree(true);
        return usage("tree takes only the word all");
    }

    HWND h = nullptr;
    if (cmd == L"click" || cmd == L"close") {
        if (argc != 3) return usage(utf8(cmd) + " takes one window handle");
        if (int rc = windowArg(argv[2], h)) return rc;
        if (cmd == L"click") return posted(PostMessageW(h, BM_CLICK, 0, 0), "PostMessage BM_CLICK");
        return posted(PostMessageW(h, WM_CLOSE, 0, 0), "PostMessage WM_CLOSE");
    }
    if (cmd == L"settext") {
        if (argc != 4) return usage("settext takes a window handle and one text");
        if (int rc = windowArg(argv[2], h)) return rc;
        return cmdSetText(h, argv[3]);
    }
    if (cmd == L"key") {
        if (argc < 4 || argc > 6) return usage("key takes a window handle, a key code and optional ctrl and shift");
        if (int rc = windowArg(argv[2], h)) return rc;
        bool ctrl = false, shift = false;
        for (int i = 4; i < argc; ++i) {
            std::wstring m = argv[i];
            if (m == L"ctrl") ctrl = true;
            else if (m == L"shift") shift = true;
            else return usage("unknown modifier: " + utf8(m));
        }
        return cmdKey(h, argv[3], ctrl, shift);
    }
    if (cmd == L"pings") {
        if (argc != 4) return usage("pings takes a window handle and a number of milliseconds");
        if (int rc = windowArg(argv[2], h)) return rc;
        return cmdPings(h, argv[3]);
    }
    if (cmd == L"acc" || cmd == L"editview") {
        if (argc != 3) return usage(utf8(cmd) + " takes one window handle");
        if (int rc = windowArg(argv[2], h)) return rc;
        return cmd == L"acc" ? cmdAcc(h) : cmdEditView(h);
    }
    if (cmd == L"drop") {
        if (argc < 4) return usage("drop takes a window handle and one or more paths");
        if (int rc = windowArg(argv[2], h)) return rc;
        return cmdDrop(h, argc - 3, argv + 3);
    }
    if (cmd == L"listview") {
        if (argc != 3) return usage("listview takes one window handle");
        if (int rc = windowArg(argv[2], h)) return rc;
        return cmdListView(h);
    }
    if (cmd == L"tickrow") {
        if (argc != 5) return usage("tickrow takes a window handle, a row and 0 or 1");
        if (int rc = windowArg(argv[2], h)) return rc;
        return cmdTickRow(h, argv[3], argv[4]);
    }
    if (cmd == L"clipboard") return cmdClipboard();
    if (cmd == L"shortcut") {
        if (argc != 4) return usage("shortcut takes the shortcut's path and its target");
        return cmdShortcut(argv[2], argv[3]);
    }
    if (cmd == L"events") {
        if (argc != 4) return usage("events takes a process id and a number of milliseconds");
        return cmdEvents(argv[2], argv[3]);
    }
    return usage("unknown command: " + utf8(cmd));
}
