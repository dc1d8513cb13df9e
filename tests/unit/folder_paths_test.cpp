#include <gtest/gtest.h>

#include "gamedir/folder_paths.h"

namespace halvorn {
namespace {

TEST(IsWithinFolder, MatchesWholeComponentsWithoutRegardToCase) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
    };
    const Case cases[] = {
        {"C:\\Users\\me\\AppData\\Local\\Temp\\Rar$EXa1.234\\halvorn", "C:\\Users\\me\\AppData\\Local\\Temp", true},
        {"c:\\users\\ME\\appdata\\local\\temp\\x", "C:\\Users\\me\\AppData\\Local\\Temp\\", true},
        {"C:\\Users\\me\\AppData\\Local\\Temp", "C:\\Users\\me\\AppData\\Local\\Temp\\", true},
        {"C:/Users/me/AppData/Local/Temp/x", "C:\\Users\\me\\AppData\\Local\\Temp", true},
        {"C:\\Users\\me\\AppData\\Local\\Temp2\\x", "C:\\Users\\me\\AppData\\Local\\Temp", false},
        {"C:\\Users\\me\\AppData\\Local", "C:\\Users\\me\\AppData\\Local\\Temp", false},
        {"D:\\Users\\me\\AppData\\Local\\Temp\\x", "C:\\Users\\me\\AppData\\Local\\Temp", false},
        {"C:\\用户\\张三\\Temp\\x", "C:\\用户\\张三\\Temp", true},
        {"C:\\用户\\张四\\Temp\\x", "C:\\用户\\张三\\Temp", false},
        {"C:\\anything", "", false},
        {"C:\\anything", "\\", false},
        {"C:\\x", "C:\\", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWithinFolder(c.path, c.folder), c.within) << c.path << " in " << c.folder;
    }
}

TEST(MatchesWildcard, WholeLongNamesWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"hook.asi", "*.asi", true},
        {"HOOK.ASI", "*.asi", true},
        {".asi", "*.asi", true},
        {"hook.asix", "*.asi", false},     // the system's search would find it by its 8.3 alias
        {"hook.asi.bak", "*.asi", false},
        {"a.asi.asi", "*.asi", true},      // the star must give back what it took
        {"opengl.cfg", "*.cfg", true},
        {"opengl.cfg", "open*l.c?g", true},
        {"opengl.cfg", "open*x*.cfg", false},
        {"反恐.cfg", "??.cfg", true},       // '?' is one character, not one byte
        {"反恐.cfg", "?.cfg", false},
        {"userconfig.cfg", "userconfig.cfg", true},
        {"userconfig.cfg", "userconfig.cf", false},
        {"", "*", true},
        {"x", "", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(VirtualStoreTwin, OnlyPathsUnderProtectedFoldersHaveOne) {
    const VirtualStoreRoots roots{{"C:\\Program Files", "C:\\Program Files (x86)", "C:\\Windows", "C:\\ProgramData"},
                                  "C:\\Users\\me\\AppData\\Local"};
    const std::string store = "C:\\Users\\me\\AppData\\Local\\VirtualStore";
    struct Case {
        std::string path;
        std::string twin;  // empty: none
    };
    const Case cases[] = {
        {"C:\\Program Files (x86)\\CS16\\platform\\config\\MasterServers.vdf",
         store + "\\Program Files (x86)\\CS16\\platform\\config\\MasterServers.vdf"},
        {"c:\\program files\\反恐 精英\\cstrike_schinese\\resource\\GameMenu.res",
         store + "\\program files\\反恐 精英\\cstrike_schinese\\resource\\GameMenu.res"},
        {"C:\\Windows\\Games\\CS\\x.res", store + "\\Windows\\Games\\CS\\x.res"},
        {"C:\\ProgramData\\CS\\x.res", store + "\\ProgramData\\CS\\x.res"},
        {"C:\\Program Files\\\\CS\\x.res", store + "\\Program Files\\\\CS\\x.res"},
        {"C:\\Program Files2\\CS\\x.res", ""},
        {"C:\\Program Files (x86)2\\CS\\x.res", ""},
        {"C:\\Games\\CS16\\x.res", ""},
        {"D:\\Program Files\\CS16\\x.res", ""},
        {"\\\\server\\share\\Program Files\\CS16\\x.res", ""},
        {"\\\\?\\C:\\Program Files\\CS16\\x.res", ""},
        {"C:Program Files\\CS16\\x.res", ""},
        {"\\Program Files\\CS16\\x.res", ""},
        {"C:\\Program Files\\..\\..\\..\\Users\\x.res", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto twin = virtualStoreTwin(c.path, roots);
        EXPECT_EQ(twin.value_or(""), c.twin) << c.path;
    }
    EXPECT_FALSE(virtualStoreTwin(cases[0].path, VirtualStoreRoots{roots.protectedFolders, ""}))
        << "no LocalAppData, no copy";
    EXPECT_FALSE(virtualStoreTwin(cases[0].path, VirtualStoreRoots{{}, roots.localAppData}))
        << "no protected folders, no copy";
}

}  // namespace
}  // namespace halvorn
