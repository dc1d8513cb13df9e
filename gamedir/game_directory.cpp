#include "gamedir/game_directory.h"

#include "model/names.h"
#include "model/texts.h"
#include "platform/folder_paths.h"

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

std::string gameExeOf(const std::string& folder) { return folder + "\\" + kGameExe; }

bool isGameDirectory(const std::string& folder, Platform& platform) {
    // An empty folder would make the test "\cstrike.exe" on the current
    // drive's root, which says nothing about a game folder.
    return !folder.empty() && platform.pathExists(gameExeOf(folder));
}

void browse(Ui& ui, Platform& platform, const std::string& startFolder) {
    const auto chosen = platform.pickFolder(text::chooseFolder, startFolder);
    if (!chosen || chosen->empty()) return;  // cancelled: keep what we had
    takeFolder(ui, platform, *chosen);
}

bool dropped(Ui& ui, Platform& platform, const std::string& path, bool isFolder) {
    // While the cover hides the page there is no browse button either; a
    // folder taken now would be overwritten by the restore a moment later.
    if (ui.visible(el::loadingCover)) return false;
    const auto folder = droppedFolder(path, isFolder);
    if (!folder) return false;
    takeFolder(ui, platform, *folder);
    return true;
}

std::optional<std::string> droppedFolder(const std::string& path, bool isFolder) {
    if (path.empty()) return std::nullopt;
    if (isFolder) return path;
    // The game's own exe stands for its folder: players know the game by
    // it and drag it out of the folder window as readily as the folder.
    // Any other file (a readme, another game's exe) says nothing sure about
    // where the game is, so it is not taken.
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos || !sameIgnoringAsciiCase(path.substr(slash + 1), kGameExe)) return std::nullopt;
    // A drive's root keeps its backslash, as the picker gives it: "D:\".
    const bool root = slash > 0 && path[slash - 1] == ':';
    return path.substr(0, root ? slash + 1 : slash);
}

void takeFolder(Ui& ui, Platform& platform, const std::string& folder) {
    const auto stored = platform.textToBytes(folder);
    if (!stored) {
        reportUnstorableName(platform, folder);
        return;
    }

    ui.setContent(el::pathBox, folder);

    const std::string file = storeFilePath(platform);
    const FileResult written = platform.replaceFile(file, *stored, platform.programDirectory());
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
