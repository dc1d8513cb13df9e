// What the health check's cleaning and undo say to a player, exactly as it
// stands.
#pragma once

namespace halvorn::health::text {

inline constexpr const char* virtualStoreMark = "（VirtualStore）";
inline constexpr const char* nothingFound = "未发现流氓改动";
// After a hijacked key's explanation: what the key does again once cleaned.
inline constexpr const char* restoredDefault = "，清理后恢复为 ";
// After the explanation of a row the interception took out by itself.
inline constexpr const char* takenOutByGuard = "（拦截时已自动清理，点“撤销上次清理”可恢复）";
// After the explanation of a bind in config.cfg that the game copies there
// from another script at every exit: the script's file between the two.
inline constexpr const char* gamesCopyBefore = "（游戏退出时从 ";
inline constexpr const char* gamesCopyAfter = " 抄到这里，随那一条一起清理）";
// A script whose aliases nest beyond what the check follows: its row.
inline constexpr const char* notFullyChecked = "alias 层层嵌套过多，未能完全检查";
inline constexpr const char* notFullyCheckedWhy =
    "这个脚本里一层套一层的 alias 多得不像玩家自己写的，本程序只查了一部分，其余部分里可能还有连接服务器的命令。请打开这个文件看看，或把它删掉。";
// After a script finding's explanation: which of the game's two ways of
// reading a large script runs it, when only one does.
inline constexpr const char* runsOnlyByLine = "（文件很大时游戏逐行读取它，这时会执行）";
inline constexpr const char* runsOnlyWhole = "（游戏一次读入整个文件时会执行）";
// The same for the game's builds that take a byte of a Chinese character
// right after a word as a blank, and those that take it into the word.
inline constexpr const char* runsOnlyWhereHighBytesEnd = "（在把紧跟在词后的汉字等字节当作空格的游戏版本里会执行）";
inline constexpr const char* runsOnlyWhereHighBytesJoin = "（在把紧跟在词后的汉字等字节算进这个词的游戏版本里会执行）";
// And for the builds that run the rest of a command longer than 1,023
// bytes, and those that drop it.
inline constexpr const char* runsOnlyWhereRestRuns = "（在接着执行超长命令剩余部分的游戏版本里会执行）";
inline constexpr const char* runsOnlyWhereRestDropped = "（在丢弃超长命令剩余部分的游戏版本里会执行）";
// And for a script the game runs by a name (upper-case extension, more
// than one dot) that some builds' exec refuses.
inline constexpr const char* runsOnlyWhereExecNameTaken = "（在接受大写扩展名或带多个点的 exec 文件名的游戏版本里会执行）";
// After the explanation of a chain of aliases listed as one row.
inline constexpr const char* sameHijackLead = "（同一处劫持还包括第 ";
inline constexpr const char* sameHijackTail = " 行）";
inline constexpr const char* reportHeading = "文件 | 行 | 内容 | 说明";

// The window's summary line while its work is under way.
inline constexpr const char* checking = "正在体检，请稍候……";
inline constexpr const char* cleaning = "正在清理，请稍候……";
inline constexpr const char* undoing = "正在撤销上次清理，请稍候……";

inline constexpr const char* nothingTicked = "没有选中可以清理的项目。";
inline constexpr const char* cleanedLead = "已清理 ";
inline constexpr const char* cleanedTail = " 处。";
inline constexpr const char* placesInFile = " 处";
inline constexpr const char* notCleanedLead = "以下文件未能清理：";
inline constexpr const char* changedLead = "以下文件在体检之后又被改动过，本程序没有动它，请重新体检：";
inline constexpr const char* backupFolderLead = "清理前的原文件已备份到：";
inline constexpr const char* undoHint = "如需恢复，请点“撤销上次清理”。";

inline constexpr const char* changedSinceScan = "体检之后文件又被改动过";
inline constexpr const char* isLink = "这是一个链接（重解析点），本程序不经链接写入文件";
inline constexpr const char* noBackupFolder = "无法建立备份文件夹：";
inline constexpr const char* backupFailed = "无法备份原文件：";
inline constexpr const char* backupMismatch = "备份写入后读回的内容与原文件不符";
inline constexpr const char* cannotRead = "无法读取此文件";
inline constexpr const char* attributesNotRestored = "内容已恢复，但只读、隐藏或系统属性未能恢复：";

inline constexpr const char* undoWillUndo = "“撤销上次清理”将撤销 ";
inline constexpr const char* automaticCleaning = " 拦截时的自动清理";
inline constexpr const char* playersCleaning = " 你自己的清理";
inline constexpr const char* otherFoldersLead = "以前选择的游戏文件夹还有未撤销的清理：";
inline constexpr const char* otherFoldersTail = "（选回该文件夹后才能撤销）";
inline constexpr const char* putBackLead = "已恢复所选的内容，涉及以下文件：";
inline constexpr const char* nothingChosenToPutBack = "没有选中可以恢复的项目（列表最后标着“拦截时已自动清理”的行）。";
inline constexpr const char* takenOutWhen = "拦截时已自动清理（";
inline constexpr const char* takenOutTail = "），勾选后点“恢复所选”可单独恢复";
inline constexpr const char* puttingBack = "正在恢复所选，请稍候……";
inline constexpr const char* nothingToUndo = "没有可以撤销的清理。";
inline constexpr const char* restoredLead = "已撤销上次清理，恢复了以下文件：";
inline constexpr const char* notRestoredLead = "以下文件未能恢复：";
inline constexpr const char* backupMissing = "备份文件已不在或无法读取";
inline constexpr const char* beforeUndoLead = "撤销前的文件已备份到：";
inline constexpr const char* notRestorable = "备份记录中的这个文件不是体检检查的文件，本程序不会写入它";
inline constexpr const char* recordDisagrees = "备份记录中的原位置与当前选择的游戏文件夹不符，本程序不会写入：";
inline constexpr const char* noGameFolderForUndo = "请先选择正确的游戏文件夹，再点“撤销上次清理”：本程序只把文件恢复到当前选择的游戏文件夹中。";
inline constexpr const char* untrustedBackupLead =
    "本程序正以管理员身份运行，而普通程序也能改动以下备份文件夹，为安全起见，本次不从它撤销：";
inline constexpr const char* untrustedBackupAdvice =
    "请关闭本程序，以普通方式（不要“以管理员身份运行”）重新打开它，再点“撤销上次清理”。";
inline constexpr const char* changedSinceCleaning =
    "清理之后游戏又改写过这个文件，被删去的内容在原来的前后行之间找不到唯一的位置";
inline constexpr const char* changedDuringUndo = "撤销时游戏正好改写了这个文件，本程序没有覆盖它";
inline constexpr const char* undoRefusedLead = "这次清理没有撤销，所有文件都没有改动：";
inline constexpr const char* undoRefusedAdvice =
    "整个文件恢复会丢掉游戏后来保存的内容，本程序不会这样做。需要的内容可以从备份文件夹里手动复制；拦截时自动清理的行，也可以在列表里勾选后点“恢复所选”单独恢复。";
inline constexpr const char* notMarkedLead = "文件都已恢复，但无法记下“已撤销”（备份文件夹不能写入）：";
inline constexpr const char* undoAgainHint = "解决上述问题后可再次点“撤销上次清理”。";

}  // namespace halvorn::health::text
