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
// Followed by the folder found.
inline constexpr const char* foundFolder = "找到游戏目录：";
inline constexpr const char* useFoundFolder = "使用找到的目录";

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
// What Windows shows for the program at a logoff or shutdown while a file
// is being written.
inline constexpr const char* finishingFileWrite = "正在写完一个文件，请稍候";
inline constexpr const char* repaired = "          已修复";

// The interception notice while deleting keeps failing: short enough for
// the notice's one line.
inline constexpr const char* interceptionNeedsAdmin = "拦截未生效：需要管理员权限";
inline constexpr const char* interceptionFileInUse = "拦截未生效：文件被游戏占用";
inline constexpr const char* interceptionFailing = "拦截未生效：无法删除文件";

// A repair that did not reach the file the game reads.
inline constexpr const char* repairFailed = "修复失败，未能写入文件：";
inline constexpr const char* failureReason = "原因：";
inline constexpr const char* oldFileKept = "原文件未作改动。";
inline constexpr const char* noFolderChosen = "未选择游戏目录。";
inline constexpr const char* twinNotUpdated =
    "游戏目录中的文件已写好，但系统为游戏另存的副本未能更新，游戏读取的仍是旧副本：";
inline constexpr const char* twinAlsoFailed = "系统为游戏另存的副本也未能写入：";
// A repair that went to Windows' redirected copy instead, which the game
// reads first.
inline constexpr const char* repairedIntoTwin =
    "游戏目录位于受保护的文件夹，本程序无权写入：";
inline constexpr const char* twinWritten = "已改为写入系统为游戏另存的副本：";

// One line of what to do, by the system's error. A file the game holds
// comes as a sharing violation even where Windows said access denied (the
// file layer tells the two apart), so the access-denied line is only about
// rights.
inline constexpr const char* adviceAccessDenied =
    "建议：先关闭本程序，再右键本程序选“以管理员身份运行”；或把游戏移出 Program Files 文件夹。";
inline constexpr const char* adviceSharingViolation =
    "建议：文件正被游戏（或其他程序）占用，请先退出游戏，再试一次。";
inline constexpr const char* advicePathNotFound =
    "建议：所选文件夹中没有 platform\\config 文件夹，请确认选择的是游戏主目录。";
inline constexpr const char* adviceDiskFull = "建议：磁盘已满，请先腾出一些空间。";
inline constexpr const char* adviceWriteProtected = "建议：磁盘处于写保护状态，请先解除写保护。";

// Held files, real refusals, links on the way to a file, and a Halvorn
// that already runs as administrator.
inline constexpr const char* twinReadByGame =
    "游戏正常运行时读取这个副本。若以管理员身份运行游戏，游戏读取的是原文件："
    "那时请先关闭本程序，再以管理员身份运行本程序修复一次。";
inline constexpr const char* adviceReparsePoint =
    "建议：路径中有链接（联接点或符号链接），为安全起见本程序不经过链接删除或写入文件；请检查游戏目录。";
inline constexpr const char* reparsePointOnPath = "路径中的这一项是链接（联接点或符号链接），未经过它删除或写入：";
inline constexpr const char* notWhereChosen =
    "路径中的这一项没有通向所选的文件夹（可能中途被换成了链接），未经过它删除或写入：";
inline constexpr const char* interceptionLinkInPath = "拦截未生效：路径中有链接";
inline constexpr const char* temporaryLeftBehind = "临时文件未能删除，下次修复时会再删除：";

// A folder where the game's file belongs, and a file the game wrote while
// a replace waited for it.
inline constexpr const char* folderInFilesPlace = "这里是一个同名的文件夹，不是文件，本程序不删除文件夹";
inline constexpr const char* interceptionFolderInPlace = "拦截未生效：同名的是文件夹";
inline constexpr const char* adviceFolderInPlace =
    "建议：游戏的菜单文件所在位置有一个同名文件夹，请检查后手动删除或改名，本程序不删除文件夹。";
inline constexpr const char* fileChangedSinceRead = "读取之后文件又被其他程序改写过，本程序没有覆盖它";
inline constexpr const char* replacedFileAside = "原文件未能移回原名，它现在在：";
inline constexpr const char* fileChangedWhileWaiting = "检查之后文件又被其他程序改写过，本程序没有覆盖它";
inline constexpr const char* adviceChangedWhileWaiting = "建议：请先退出游戏，再试一次。";
inline constexpr const char* alreadyRunningAsAdministrator =
    "Halvorn 已经以管理员身份在运行，请在任务栏中切换到那个窗口。";

inline constexpr const char* runningFromArchive =
    "本程序正在压缩包的临时文件夹中运行：";
inline constexpr const char* extractFirst =
    "请先把本程序解压到一个单独的文件夹，再从那里运行；否则关闭压缩包后，所选的游戏目录无法保存。";

// "已拦截 N 处流氓改动": what the interception took out by itself since it
// started; a second line names a file it could not clean.
inline constexpr const char* guardedBefore = "已拦截 ";
inline constexpr const char* guardedAfter = " 处流氓改动";
inline constexpr const char* guardFailing = "未能清理 ";

inline constexpr const char* healthCheck = "流氓体检";
inline constexpr const char* columnFile = "文件";
inline constexpr const char* columnContent = "内容";
inline constexpr const char* columnExplanation = "说明";
inline constexpr const char* cleanSelected = "清理所选";
inline constexpr const char* undoLastCleaning = "撤销上次清理";
inline constexpr const char* copyReport = "复制报告";
inline constexpr const char* putBackSelected = "恢复所选";
inline constexpr const char* close = "关闭";
inline constexpr const char* nothingFound = "未发现流氓改动";
// "发现 N 处流氓改动。…"
inline constexpr const char* foundBefore = "发现 ";
inline constexpr const char* foundAfter = " 处流氓改动。已勾选的是建议清理的项，点“清理所选”清理，清理前会先备份。";
// The summary's tail for favourites alone: "…另有 N 个收藏的服务器，请确认是否是你自己收藏的。"
inline constexpr const char* favouritesBefore = "另有 ";
inline constexpr const char* favouritesAfter = " 个收藏的服务器，请确认是否是你自己收藏的。";
// "有 N 个文件无法检查，原因见列表。"
inline constexpr const char* uncheckedBefore = "有 ";
inline constexpr const char* uncheckedAfter = " 个文件无法检查，原因见列表。";
// A file or folder the scan could not look into, as its row says.
inline constexpr const char* cannotBeChecked = "无法读取";
inline constexpr const char* tooLargeToCheck = "文件过大，未检查";
inline constexpr const char* folderCannotBeListed = "无法列出文件夹内容";
inline constexpr const char* tooLargeReason = "文件超过 4 MB，不像是游戏写的配置文件。";
inline constexpr const char* folderNotChecked = "游戏目录不正确，无法体检。请先在“拦截流氓”页选择游戏主目录。";
inline constexpr const char* clipboardBusy = "无法打开剪贴板（可能被其他程序占用），请稍后再试。";
inline constexpr const char* reportCopied = "报告已复制到剪贴板，可直接粘贴到论坛或聊天中。";

inline constexpr const char* usageTitle = "说明";
inline constexpr const char* version =
    "测试版本： CS1.6 3248\r\n\r\n创作不易，有能力可自愿性支持下";
inline constexpr const char* creditLine = "Brisca By：Orvek\r\n";
inline constexpr const char* iconCredit = "\r\nicon by Tarvik";

}  // namespace halvorn::text
