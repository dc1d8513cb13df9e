#include "gamedir/game_directory.h"

#include "app/names.h"
#include "app/texts.h"

namespace halvorn {
namespace {

void showDirectoryState(Ui& ui, bool valid) {
    ui.setCaption(el::statusLabel, valid ? text::directoryValid : text::directoryInvalid);
    ui.setColour(el::statusLabel, valid ? kOkGreen : kErrorRed);
}

void reloadStoredPath(Ui& ui, Platform& platform) {
    auto bytes = platform.readFile(storeFilePath(platform), kStoreFileLimit);
    ui.setContent(el::pathHolder, bytes ? platform.bytesToText(*bytes) : std::string());
}

void reportUnstorableName(Platform& platform, const std::string& folder) {
    platform.showWarning(text::messageTitle,
                         "所选文件夹的名称含有本系统编码无法保存的字符，未采用：\r\n" + folder +
                             "\r\n请选择名称中不含这些字符的文件夹。");
}

void reportStoreFailure(Platform& platform, const std::string& file, const std::string& reason) {
    platform.showWarning(text::messageTitle,
                         "无法保存游戏目录到文件：\r\n" + file + "\r\n原因：" + reason +
                             "\r\n本次运行仍使用所选目录。");
}

}  // namespace

std::string storeFilePath(Platform& platform) {
    return platform.programDirectory() + "\\sc.ini";
}

bool isGameDirectory(const std::string& folder, Platform& platform) {
    // An empty folder would make the test "\cstrike.exe" on the current
    // drive's root, which says nothing about a game folder.
    return !folder.empty() && platform.pathExists(folder + "\\cstrike.exe");
}

void browse(Ui& ui, Platform& platform) {
    const auto chosen = platform.pickFolder(text::chooseFolder);
    if (!chosen || chosen->empty()) return;  // cancelled: keep what we had

    const auto stored = platform.textToBytes(*chosen);
    if (!stored) {
        reportUnstorableName(platform, *chosen);
        return;
    }

    ui.setContent(el::pathBox, *chosen);

    const std::string file = storeFilePath(platform);
    const FileResult written = platform.replaceFile(file, *stored);
    if (!written.ok) reportStoreFailure(platform, file, written.reason);
}

void checkGameDirectory(Ui& ui, Platform& platform) {
    const bool valid = isGameDirectory(ui.content(el::pathBox), platform);
    showDirectoryState(ui, valid);
    if (valid) ui.setVisible(el::interceptionButton, true);
    reloadStoredPath(ui, platform);
}

void fillStoredPath(Ui& ui) {
    ui.setContent(el::pathBox, ui.content(el::pathHolder));
    ui.setVisible(el::loadingCover, false);
    ui.setPeriod(el::fillTimer, 0);
}

}  // namespace halvorn
