#include "repair/server_list.h"

#include "model/names.h"
#include "model/texts.h"
#include "platform/folder_paths.h"
#include "platform/background_job.h"
#include "repair/file_advice.h"
#include "repair/master_servers.h"

namespace halvorn {
namespace {

const std::string kLine = "\r\n";

// What went wrong with one file: the lead, the file, the reason, and one
// line of what to do where the code has a common remedy.
std::string problemText(const char* lead, const std::string& file, const std::string& reason,
                        unsigned long code) {
    std::string message = lead + kLine + file + kLine + text::failureReason + reason;
    const std::string advice = adviceFor(code);
    if (!advice.empty()) message += kLine + advice;
    return message;
}

std::string twinFailureText(const char* lead, const std::string& twin, const FileResult& result) {
    return problemText(lead, twin, result.reason, result.code);
}

// The repair's failure, and whether the old file is still there untouched.
std::string failureText(const std::string& file, const FileResult& result, bool oldFileExisted) {
    std::string message = problemText(text::repairFailed, file, result.reason, result.code);
    if (oldFileExisted) message += kLine + text::oldFileKept;
    return message;
}

// Windows lets an old game that may not write its folder write a copy in
// the VirtualStore instead, and that copy is what the game reads from then
// on. Halvorn itself is never redirected, so it writes the copy by hand.
FileResult writeTwin(Platform& platform, const std::string& twin, const VirtualStoreRoots& roots,
                     const Bytes& content) {
    const FileResult folders = platform.createFolders(parentFolder(twin), roots.localAppData);
    if (!folders.ok) return folders;
    return platform.replaceFile(twin, content, roots.localAppData);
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

namespace {

// What the player is told after a repair.
struct RepairOutcome {
    bool warning = false;
    std::string message;

    static RepairOutcome told(std::string message) { return {false, std::move(message)}; }
    static RepairOutcome warned(std::string message) { return {true, std::move(message)}; }
};

// The repair's file work, as a job: writes the list and the copy the game
// may read instead, and says how it went.
RepairOutcome writeServerList(Platform& platform, const std::string& folder, const VirtualStoreRoots& roots) {
    const std::string file = folder + kServerListSuffix;
    const Bytes content(kMasterServerList.begin(), kMasterServerList.end());
    const std::optional<std::string> twin = virtualStoreTwin(file, roots);
    const bool existed = platform.fileExists(file);

    const FileResult written = platform.replaceFile(file, content, folder);
    if (written.ok) {
        // A copy the game reads first must say the same, or the repair
        // changes nothing the game sees.
        if (twin && platform.fileExists(*twin)) {
            const FileResult twinWritten = platform.replaceFile(*twin, content, roots.localAppData);
            if (!twinWritten.ok) return RepairOutcome::warned(twinFailureText(text::twinNotUpdated, *twin, twinWritten));
        }
        return RepairOutcome::told(text::repaired);
    }
    // Only a real lack of rights goes to the copy: a file the game holds
    // comes back as a sharing violation (the file layer tells the two
    // apart), and a copy would change nothing while the game keeps its own
    // file open and writes it back.
    if (written.code == win_error::accessDenied && twin) {
        const FileResult twinWritten = writeTwin(platform, *twin, roots, content);
        if (twinWritten.ok) {
            // A game started as administrator is not redirected and reads
            // the original, which only an administrator may write.
            return RepairOutcome::told(text::repaired + kLine + kLine + text::repairedIntoTwin + kLine + file + kLine +
                                       text::twinWritten + kLine + *twin + kLine + text::twinReadByGame);
        }
        return RepairOutcome::warned(failureText(file, written, existed) + kLine + kLine +
                                     twinFailureText(text::twinAlsoFailed, *twin, twinWritten));
    }
    return RepairOutcome::warned(failureText(file, written, existed));
}

}  // namespace

void repairServerList(Ui& ui, Platform& platform, ServerListRepair& repair) {
    // A click while the last repair still waits on the disk adds nothing.
    if (repair.running) return;
    const std::string& folder = ui.content(el::pathBox);
    if (folder.empty()) {
        // Between a status change and the next hint tick the button may
        // still be enabled; a path on the current drive's root is no repair.
        platform.showWarning(text::messageTitle,
                             problemText(text::repairFailed, folder + kServerListSuffix, text::noFolderChosen, 0));
        return;
    }
    repair.running = true;
    inBackground<RepairOutcome>(
        platform,
        [&platform, folder, roots = platform.virtualStoreRoots()] { return writeServerList(platform, folder, roots); },
        [&platform, &repair](RepairOutcome outcome) {
            repair.running = false;
            if (outcome.warning)
                platform.showWarning(text::messageTitle, outcome.message);
            else
                platform.showMessage(text::messageTitle, outcome.message);
        });
}

}  // namespace halvorn
