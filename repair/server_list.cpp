#include "repair/server_list.h"

#include "app/names.h"
#include "app/texts.h"
#include "repair/master_servers.h"

namespace halvorn {
namespace {

void reportRepairFailure(Platform& platform, const std::string& file, const std::string& reason) {
    platform.showMessage(text::messageTitle,
                         "修复失败，未能写入文件：\r\n" + file + "\r\n原因：" + reason +
                             "\r\n原文件未作改动。");
}

}  // namespace

void acceptAgreement(Ui& ui) {
    ui.setVisible(el::agreementPanel, false);
    ui.setVisible(el::agreementText, false);
    ui.setVisible(el::agreeButton, false);
    ui.setVisible(el::repairButton, true);
    ui.setVisible(el::hintLabel, true);
}

void mirrorDirectoryStatus(Ui& ui) {
    const bool valid = ui.caption(el::statusLabel) == text::directoryValid;
    ui.setCaption(el::hintLabel, valid ? text::repairPossible : text::repairImpossible);
    ui.setColour(el::hintLabel, valid ? kOkGreen : kErrorRed);
    ui.setDisabled(el::repairButton, !valid);
}

void repairServerList(Ui& ui, Platform& platform) {
    const std::string& folder = ui.content(el::pathBox);
    const std::string file = folder + kServerListSuffix;
    if (folder.empty()) {
        // Between a status change and the next hint tick the button may
        // still be enabled; a path on the current drive's root is no repair.
        reportRepairFailure(platform, file, "未选择游戏目录。");
        return;
    }
    const Bytes content(kMasterServerList.begin(), kMasterServerList.end());
    const FileResult written = platform.replaceFile(file, content);
    if (written.ok)
        platform.showMessage(text::messageTitle, text::repaired);
    else
        reportRepairFailure(platform, file, written.reason);
}

}  // namespace halvorn
