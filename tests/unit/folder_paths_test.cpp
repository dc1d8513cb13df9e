#include <gtest/gtest.h>

#include "platform/folder_paths.h"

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

namespace halvorn {
namespace {

// The system's long names of the 8.3 forms a Windows 7 machine hands out.
std::string longFormOf(const std::string& path) {
    static const std::pair<const char*, const char*> known[] = {
        {"C:\\Users\\ADMINI~1\\AppData\\Local\\Temp", "C:\\Users\\Administrator\\AppData\\Local\\Temp"},
        {"C:\\Users\\ADMINI~1\\AppData\\Local\\Temp\\Rar$EXa1.234", "C:\\Users\\Administrator\\AppData\\Local\\Temp\\Rar$EXa1.234"},
        {"D:\\TOOLS~1\\HALVORN", "D:\\Tools (x86)\\Halvorn"},
    };
    for (const auto& [shortForm, longForm] : known)
        if (path == shortForm) return longForm;
    return path;
}

TEST(ProgramInsideTemporary, ComparesTheLongFormsOfBoth) {
    const std::string temp = "C:\\Users\\Administrator\\AppData\\Local\\Temp";
    const std::string unpacked = temp + "\\Rar$EXa1.234";
    struct Case {
        const char* name;
        std::string program, temporary, expected;
    };
    const Case cases[] = {
        {"both long", unpacked, temp, unpacked},
        {"temporary folder in 8.3 form", unpacked, "C:\\Users\\ADMINI~1\\AppData\\Local\\Temp", unpacked},
        {"program folder in 8.3 form", "C:\\Users\\ADMINI~1\\AppData\\Local\\Temp\\Rar$EXa1.234", temp, unpacked},
        {"a trailing separator on the temporary folder", unpacked, temp + "\\", unpacked},
        {"extracted elsewhere", "D:\\TOOLS~1\\HALVORN", "C:\\Users\\ADMINI~1\\AppData\\Local\\Temp", ""},
        {"a folder that only starts like it", temp + "2\\x", temp, ""},
        {"no temporary folder", unpacked, "", ""},
        {"no program folder", "", temp, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programInsideTemporary(c.program, c.temporary, longFormOf), c.expected);
    }
}

}  // namespace
}  // namespace halvorn
