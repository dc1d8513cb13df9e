// How long the health check's scan of a whole game folder takes on the real
// file system: a game as installed, with the files the rules name and the
// usual clutter, scanned many times. Prints figures; fails only when it
// cannot run.
//   health_scan RUNS
// The game folder is made in %HALVORN_TEST_DIR% (a scratch folder).
#include "platform/folder_paths.h"
#include "repair/health_check/guard/hijack_guard.h"
#include "repair/health_check/health_check.h"
#include "../wine/files_only_platform.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using halvorn::Bytes;

bool writeFile(const std::string& path, const std::string& content) {
    return halvorn::win32::replaceFileAtomically(path, Bytes(content.begin(), content.end()), halvorn::parentFolder(path)).ok;
}

bool makeFolders(const std::string& base, const std::string& relative) {
    return halvorn::win32::createFoldersWithin(base + "\\" + relative, base).ok;
}

// A config.cfg as the game writes it: unbindall, then a bind for every key
// and the settings, some 8 KB.
std::string gameConfig() {
    std::string config = "// This file is overwritten whenever you change your user settings in the game.\r\n"
                         "unbindall\r\n";
    const char* keys[] = {"TAB", "ENTER", "ESCAPE", "SPACE", "'", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",
                          "5", "6", "7", "8", "9", ";", "=", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                          "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "F1"};
    for (const char* key : keys) config += std::string("bind \"") + key + "\" \"+attack\"\r\n";
    for (int i = 0; i < 150; ++i) config += "cl_setting" + std::to_string(i) + " \"" + std::to_string(i * 3) + "\"\r\n";
    return config;
}

// A script a server padded past the game's command buffer (16 KB), so
// that exec reads it line by line: its comments hide a connect.
std::string paddedScript() {
    std::string script;
    while (script.size() < 17 * 1024)
        script += "// \xB9\xE3\xB8\xE6 ................................................................\r\n";
    return script + "// \xB9\xE3\xB8\xE6" "connect 1.2.3.4\r\nbind F3 \"+attack\"\r\n";
}

std::string gameMenu(bool hijacked) {
    std::string menu = "\"GameMenu\"\r\n{\r\n";
    const char* items[] = {"ResumeGame", "Disconnect", "OpenServerBrowser", "OpenCreateMultiplayerGameDialog",
                           "OpenOptionsDialog", "Quit"};
    int n = 1;
    for (const char* item : items)
        menu += "\t\"" + std::to_string(n++) + "\"\r\n\t{\r\n\t\t\"label\" \"#GameUI_" + item +
                "\"\r\n\t\t\"command\" \"" + item + "\"\r\n\t}\r\n";
    if (hijacked)
        menu += "\t\"9\"\r\n\t{\r\n\t\t\"label\" \"VIP\"\r\n\t\t\"command\" \"engine connect 1.2.3.4\"\r\n\t}\r\n";
    return menu + "}\r\n";
}

std::string serverBrowser() {
    std::string browser = "\"Filters\"\r\n{\r\n\t\"Favorites\"\r\n\t{\r\n";
    for (int i = 0; i < 20; ++i)
        browser += "\t\t\"" + std::to_string(i) + "\"\r\n\t\t{\r\n\t\t\t\"name\" \"server " + std::to_string(i) +
                   "\"\r\n\t\t\t\"address\" \"10.0.0." + std::to_string(i) + ":27015\"\r\n\t\t}\r\n";
    return browser + "\t}\r\n}\r\n";
}

// A command menu as the game ships it, some forty buttons in sub-menus,
// with one button a server added.
std::string commandMenu() {
    std::string menu = "// Command Menu definition\r\n";
    for (int group = 1; group <= 6; ++group) {
        menu += "\"" + std::to_string(group) + "\" \"GROUP " + std::to_string(group) + "\"\r\n{\r\n";
        for (int button = 1; button <= 7; ++button)
            menu += "\t\"" + std::to_string(button) + "\" \"BUTTON\" \"menuselect " + std::to_string(group) + "; menuselect " +
                    std::to_string(button) + "\"\r\n";
        menu += "}\r\n";
    }
    return menu + "TOGGLE \"7\" \"VOICE\" \"voice_enable\"\r\n\"8\" \"VIP\" \"connect 1.2.3.4:27015\"\r\n";
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the interception's guard adds to a tick while nothing changes: it
// asks each watched file's size and time, and lists the folders the scan
// listed; it reads nothing.
void printGuardCheck(halvorn::Platform& platform, const std::string& game, int runs) {
    halvorn::health::HijackGuard guard;
    guard.remember(platform, halvorn::health::scanGameFolder(platform, game));
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    int scans = 0;
    for (int run = 0; run < runs; ++run) {
        QueryPerformanceCounter(&start);
        scans += guard.check(platform, game) ? 1 : 0;
        QueryPerformanceCounter(&end);
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::printf("interception's check of an unchanged game folder, %d runs: median %.2f ms, max %.2f ms, "
                "%d scans (target under 5 ms a tick)\n",
                runs, median(times), *std::max_element(times.begin(), times.end()), scans);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"HALVORN_TEST_DIR", folder, MAX_PATH)) {
        std::fprintf(stderr, "HALVORN_TEST_DIR is not set\n");
        return 1;
    }
    const std::string scratch = halvorn::win32::narrow(folder);
    const std::string game = std::string(scratch) + "\\反恐精英";
    const std::string program = std::string(scratch) + "\\program";
    bool ok = makeFolders(scratch, "反恐精英") && makeFolders(scratch, "program");
    for (const char* folder : {"cstrike\\hw", "cstrike\\resource", "cstrike_schinese\\resource", "valve\\hw",
                               "valve\\resource", "platform\\config", "cstrike\\maps", "cstrike\\sound"})
        ok = ok && makeFolders(game, folder);
    ok = ok && writeFile(game + "\\cstrike\\config.cfg", gameConfig()) &&
         writeFile(game + "\\valve\\config.cfg", gameConfig()) &&
         writeFile(game + "\\cstrike\\userconfig.cfg", "bind F1 \"connect 1.2.3.4\"\r\n") &&
         writeFile(game + "\\valve\\valve.rc", "exec autoexec.cfg\r\nexec config.cfg\r\n") &&
         writeFile(game + "\\cstrike\\hw\\opengl.cfg", "gl_vsync 0\r\nconnect 2.3.4.5\r\n") &&
         writeFile(game + "\\valve\\hw\\d3d.cfg", "gl_dither 1\r\n") &&
         writeFile(game + "\\cstrike\\resource\\GameMenu.res", gameMenu(true)) &&
         writeFile(game + "\\valve\\resource\\GameMenu.res", gameMenu(false)) &&
         writeFile(game + "\\platform\\config\\MasterServers.vdf", "\"MasterServers\"\r\n{\r\n}\r\n") &&
         writeFile(game + "\\platform\\config\\ServerBrowser.vdf", serverBrowser()) &&
         writeFile(game + "\\hook.asi", "MZ") &&
         // Reached by exec from a startup script, one from another.
         writeFile(game + "\\cstrike\\autoexec.cfg", "echo hi\r\nexec vip.cfg\r\nconnect 1.2.3.4:27015\r\n") &&
         writeFile(game + "\\cstrike\\vip.cfg", "exec vip2.cfg\r\nbind F2 \"connect 1.2.3.4\"\r\n") &&
         writeFile(game + "\\cstrike\\vip2.cfg", "exec buy.cfg\r\nalias go \"connect 5.6.7.8\"\r\n") &&
         writeFile(game + "\\cstrike\\buy.cfg", gameConfig()) &&
         writeFile(game + "\\cstrike\\listenserver.cfg", "mp_timelimit 30\r\nexec vip.cfg\r\n") &&
         writeFile(game + "\\cstrike\\game.cfg", paddedScript()) &&
         writeFile(game + "\\cstrike\\commandmenu.txt", commandMenu()) &&
         writeFile(game + "\\cstrike_schinese\\commandmenu.txt", commandMenu());
    for (const char* stock : {"Mp3dec.asi", "Mssv12.asi", "Mssv24.asi", "Mssv29.asi"})
        ok = ok && writeFile(game + "\\" + stock, "MZ");
    // The clutter a listing of the game's top folder wades through.
    for (int i = 0; ok && i < 200; ++i) ok = writeFile(game + "\\file" + std::to_string(i) + ".dll", "MZ");
    if (!ok) {
        std::fprintf(stderr, "could not make the game folder under %s\n", scratch.c_str());
        return 1;
    }

    halvorn::testing::FilesOnlyPlatform platform(program);
    std::size_t findings = halvorn::health::scanGameFolder(platform, game).findings.size();  // warm the cache
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QueryPerformanceCounter(&start);
        findings = halvorn::health::scanGameFolder(platform, game).findings.size();
        QueryPerformanceCounter(&end);
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::printf("health scan of a whole game folder (%zu findings), %d runs: median %.2f ms, min %.2f ms, "
                "max %.2f ms (target under 20 ms)\n",
                findings, runs, median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
    printGuardCheck(platform, game, runs);
    return 0;
}
