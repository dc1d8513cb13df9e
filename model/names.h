// Every element the logic touches, by role, with its name from the window
// definitions.
#pragma once

namespace halvorn::el {

// main window
inline constexpr const char* frame = "窗口EX1";
inline constexpr const char* tabControl = "选择夹EX1";
inline constexpr const char* loadingCover = "分组框1";
inline constexpr const char* loadingLabel = "标签1";
inline constexpr const char* creditLabel = "标签EX5";
inline constexpr const char* usageLink = "超级链接框1";
inline constexpr const char* pathHolder = "编辑框1";
// Our own footer link to the health check, between the credit and the usage link.
inline constexpr const char* healthLink = "体检链接";

// first page: game directory and interception
inline constexpr const char* promptLabel = "标签EX4";
inline constexpr const char* pathBox = "编辑框EX1";
inline constexpr const char* browseButton = "按钮EX1";
inline constexpr const char* statusLabel = "标签EX1";
inline constexpr const char* interceptionButton = "超级按钮EX1";
inline constexpr const char* interceptionNotice = "标签EX3";
inline constexpr const char* interceptionHint = "标签EX2";
// Our own: what the interception took out by itself, in the start button's
// place once it runs.
inline constexpr const char* guardNotice = "拦截计数";
// Our own: a game folder found on this computer while the chosen one is
// incorrect, and the button that takes it.
inline constexpr const char* foundFolderLabel = "找到的目录";
inline constexpr const char* useFoundButton = "使用找到的目录";

// second page: server list repair
inline constexpr const char* agreementPanel = "分组框EX1";
inline constexpr const char* agreementText = "标签EX6";
inline constexpr const char* agreeButton = "超级按钮EX3";
inline constexpr const char* hintLabel = "标签EX8";
inline constexpr const char* repairButton = "超级按钮EX4";
inline constexpr const char* forceRepairButton = "超级按钮EX2";

// timers
inline constexpr const char* checkTimer = "时钟1";
inline constexpr const char* interceptionTimer = "时钟2";
inline constexpr const char* hintTimer = "时钟3";
inline constexpr const char* fillTimer = "时钟4";

// usage window
inline constexpr const char* versionLabel = "标签1";
inline constexpr const char* donationPicture = "图片框1";
inline constexpr const char* creditLine = "标签2";
inline constexpr const char* iconCredit = "标签3";

// health check window
inline constexpr const char* healthSummary = "体检结果";
inline constexpr const char* healthList = "体检列表";
// Which cleaning the undo button undoes, and the cleanings of folders no
// longer chosen.
inline constexpr const char* undoNote = "撤销说明";
inline constexpr const char* cleanButton = "清理按钮";
inline constexpr const char* undoButton = "撤销按钮";
inline constexpr const char* putBackButton = "恢复按钮";
inline constexpr const char* copyButton = "复制按钮";
inline constexpr const char* closeButton = "关闭按钮";

}  // namespace halvorn::el
