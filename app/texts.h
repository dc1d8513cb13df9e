// The texts a person reads, exactly as they stand.
#pragma once

namespace halvorn::text {

inline constexpr const char* mainTitle = "HalvornV1 ";
inline constexpr const char* firstPage = "拦截流氓";
inline constexpr const char* secondPage = "服务器搜索修复（可连老外）";
inline constexpr const char* loading = "载入中...";
inline constexpr const char* credit = "Brisca  By：Orvek";
inline constexpr const char* usage = "使用说明";

inline constexpr const char* chooseFolder = "请选择CS1.6游戏主目录";
inline constexpr const char* browse = "浏览";
inline constexpr const char* statusInitial = "1";
inline constexpr const char* directoryValid = "游戏目录正确";
inline constexpr const char* directoryInvalid = "游戏目录不正确";

inline constexpr const char* startInterception = "启动拦截";
inline constexpr const char* interceptionActive = "拦截已挂载，请勿关闭本程序";
inline constexpr const char* interceptionHint =
    "提示：部分流氓服务器较为歹毒，如进入游戏仍自动进入，手动点击一次“取消”即可正常搜索服务器。";

inline constexpr const char* agreementTitle = "修复协议";
inline constexpr const char* agreement =
    "修复过程所采用的服务器IP段出自贴吧某大佬（原贴：tieba.example.com/p/6502718841），"
    "本人不对服务器安全性作任何保证或承诺，此修复仅做学习测试、经验交流所用。"
    "若您进行修复使用，请您自行核实相关服务器内容，使用过程中若产生相关安全风险由您自行承担。"
    "\r\n\r\n"
    "当您点选下方“同意修复”键即视为同意并接受本协议。";
inline constexpr const char* agree = "同意修复";
inline constexpr const char* repair = "一键修复";
inline constexpr const char* forceRepair = "强力修复";
inline constexpr const char* repairPossible = "游戏目录正确，可进行修复";
inline constexpr const char* repairImpossible = "游戏目录不正确，不可操作";

inline constexpr const char* messageTitle = "提示:";
inline constexpr const char* repaired = "          已修复";

inline constexpr const char* usageTitle = "说明";
inline constexpr const char* version =
    "测试版本： CS1.6 3248\r\n\r\n创作不易，有能力可自愿性支持下";
inline constexpr const char* creditLine = "Brisca By：Orvek\r\n";
inline constexpr const char* iconCredit = "\r\nicon by Tarvik";

}  // namespace halvorn::text
