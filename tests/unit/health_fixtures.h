// Files shaped like the ones the health check reads: as the game writes
// them, and as rogue servers leave them. Shared by the unit tests and the
// program that hands the KeyValues ones to an independent reader.
#pragma once

#include <string_view>
#include <vector>

#include "repair/health_check/rules.h"

namespace halvorn::health::fixtures {

// GBK: "推荐服务器", "广告", "玩家"; and a character whose trail byte is '}'.
#define HALVORN_GBK_RECOMMENDED "\xCD\xC6\xBC\xF6\xB7\xFE\xCE\xF1\xC6\xF7"
#define HALVORN_GBK_AD "\xB9\xE3\xB8\xE6"
#define HALVORN_GBK_PLAYER "\xCD\xE6\xBC\xD2"
#define HALVORN_GBK_BRACE_TRAIL "\x81\x7D"

// The game's GameMenu.res for cstrike, as shipped: tabs, CRLF.
inline constexpr std::string_view kStockGameMenu =
    "\"GameMenu\"\r\n"
    "{\r\n"
    "\t\"1\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_ResumeGame\"\r\n"
    "\t\t\"command\" \"ResumeGame\"\r\n"
    "\t\t\"OnlyInGame\" \"1\"\r\n"
    "\t}\r\n"
    "\t\"2\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_Disconnect\"\r\n"
    "\t\t\"command\" \"Disconnect\"\r\n"
    "\t\t\"OnlyInGame\" \"1\"\r\n"
    "\t\t\"notsingle\" \"1\"\r\n"
    "\t}\r\n"
    "\t\"4\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_PlayerList\"\r\n"
    "\t\t\"command\" \"OpenPlayerListDialog\"\r\n"
    "\t\t\"OnlyInGame\" \"1\"\r\n"
    "\t\t\"notsingle\" \"1\"\r\n"
    "\t}\r\n"
    "\t\"8\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"\"\r\n"
    "\t\t\"command\" \"\"\r\n"
    "\t\t\"OnlyInGame\" \"1\"\r\n"
    "\t}\r\n"
    "\t\"9\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_NewGame\"\r\n"
    "\t\t\"command\" \"OpenCreateMultiplayerGameDialog\"\r\n"
    "\t}\r\n"
    "\t\"10\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_FindServers\"\r\n"
    "\t\t\"command\" \"OpenServerBrowser\"\r\n"
    "\t}\r\n"
    "\t\"11\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_Options\"\r\n"
    "\t\t\"command\" \"OpenOptionsDialog\"\r\n"
    "\t}\r\n"
    "\t\"12\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"#GameUI_GameMenu_Quit\"\r\n"
    "\t\t\"command\" \"Quit\"\r\n"
    "\t}\r\n"
    "}\r\n";

// The ad items a rogue server writes: one on top that connects, one oddly
// written that connects too, and one that only looks like it (a label and
// a said text).
inline constexpr std::string_view kAdItem =
    "\t\"0\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"" HALVORN_GBK_RECOMMENDED HALVORN_GBK_BRACE_TRAIL "\"\r\n"
    "\t\t\"command\" \"engine connect 1.2.3.4:27015\"\r\n"
    "\t}\r\n";
inline constexpr std::string_view kOddItem =
    "  \"13\" {   \r\n"
    "\t\t\"label\" \"" HALVORN_GBK_AD "\" // the ad\r\n"
    "\t\t\"command\" \"engine connect 5.6.7.8\"\r\n"
    "\t}\t\r\n";
inline constexpr std::string_view kHarmlessItem =
    "\t\"14\"\r\n"
    "\t{\r\n"
    "\t\t\"label\" \"connect 1.2.3.4\"\r\n"
    "\t\t\"command\" \"engine say connect 1.2.3.4\"\r\n"
    "\t}\r\n";

// Where the items go in the stock menu: after its opening brace, and
// before its closing one.
inline constexpr std::size_t kMenuTop = kStockGameMenu.find("{\r\n") + 3;
inline constexpr std::size_t kMenuBottom = kStockGameMenu.size() - 3;

// The list of masters: the official ones the game shipped with, one of a
// rogue server's, and the one this program writes (repair/master_servers.h).
inline constexpr std::string_view kRogueMasterList =
    "\"MasterServers\"\n"
    "{\n"
    "\t\"hl1\"\n"
    "\t{\n"
    "\t\t\"0\"\n"
    "\t\t{\n"
    "\t\t\t\"addr\"\t\t\"188.40.40.201:27010\"\n"
    "\t\t}\n"
    "\t\t\"1\"\n"
    "\t\t{\n"
    "\t\t\t\"addr\"\t\t\"66.66.66.66:27010\"\n"
    "\t\t}\n"
    "\t}\n"
    "\t\"hl2\"\n"
    "\t{\n"
    "\t\t\"0\"\n"
    "\t\t{\n"
    "\t\t\t\"addr\"\t\t\"master.example.cn:27011\"\n"
    "\t\t}\n"
    "\t}\n"
    "}\n";

// The server browser's settings: the filters, the history and the
// favourites, which a server adds with one console command.
inline constexpr std::string_view kStockServerBrowser =
    "\"Filters\"\n"
    "{\n"
    "\t\"game\"\t\t\"cstrike\"\n"
    "\t\"map\"\t\t\"\"\n"
    "\t\"ping\"\t\t\"0\"\n"
    "\t\"NoFull\"\t\t\"0\"\n"
    "\t\"NoEmpty\"\t\t\"0\"\n"
    "\t\"NoPassword\"\t\t\"0\"\n"
    "\t\"Secure\"\t\t\"0\"\n"
    "}\n"
    "\"Favorites\"\n"
    "{\n"
    "}\n"
    "\"History\"\n"
    "{\n"
    "\t\"0\"\n"
    "\t{\n"
    "\t\t\"name\"\t\t\"" HALVORN_GBK_PLAYER "\"\n"
    "\t\t\"address\"\t\t\"5.6.7.8:27015\"\n"
    "\t\t\"lastplayed\"\t\t\"1700000000\"\n"
    "\t}\n"
    "}\n";
inline constexpr std::string_view kFavourites =
    "\"Filters\"\n"
    "{\n"
    "\t\"game\"\t\t\"cstrike\"\n"
    "}\n"
    "\"Favorites\"\n"
    "{\n"
    "\t\"0\"\n"
    "\t{\n"
    "\t\t\"name\"\t\t\"" HALVORN_GBK_RECOMMENDED "\"\n"
    "\t\t\"address\"\t\t\"1.2.3.4:27015\"\n"
    "\t\t\"lastplayed\"\t\t\"0\"\n"
    "\t}\n"
    "\t\"1\"\n"
    "\t{\n"
    "\t\t\"name\"\t\t\"" HALVORN_GBK_PLAYER "\"\n"
    "\t\t\"address\"\t\t\"5.6.7.8:27015\"\n"
    "\t\t\"lastplayed\"\t\t\"1700000000\"\n"
    "\t}\n"
    "}\n"
    "\"History\"\n"
    "{\n"
    "\t\"0\"\n"
    "\t{\n"
    "\t\t\"address\"\t\t\"1.2.3.4:27015\"\n"
    "\t}\n"
    "}";

// The KeyValues fixtures whose cleaning the independent reader checks.
// A favourite whose closing brace shares its line with its parent's. Not a
// fixture for python3-vdf, which reads one brace a line and refuses it.
inline constexpr std::string_view kFavouriteClosedWithItsParent =
    "\"Filters\"\n{\n\t\"Favorites\"\n\t{\n\t\t\"0\"\n\t\t{\n\t\t\t\"address\"\t\t\"1.2.3.4:27015\"\n\t\t} }\n}\n";

struct KeyValuesFixture {
    const char* name;
    FileFormat format;
    std::string text;
};

inline std::string attackedGameMenu() {
    std::string menu(kStockGameMenu);
    menu.insert(kMenuBottom, std::string(kOddItem) + std::string(kHarmlessItem));
    menu.insert(kMenuTop, kAdItem);
    return menu;
}

inline std::vector<KeyValuesFixture> keyValuesFixtures() {
    return {
        {"stock_gamemenu", FileFormat::Menu, std::string(kStockGameMenu)},
        {"attacked_gamemenu", FileFormat::Menu, attackedGameMenu()},
        {"stock_serverbrowser", FileFormat::ServerBrowser, std::string(kStockServerBrowser)},
        {"favourites", FileFormat::ServerBrowser, std::string(kFavourites)},
        {"rogue_masters", FileFormat::MasterList, std::string(kRogueMasterList)},
    };
}

}  // namespace halvorn::health::fixtures
