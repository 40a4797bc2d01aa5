#include "actions/uninstall.h"

#include "actions/folder_busy.h"
#include "actions/game_folder.h"
#include "actions/interrupted_install.h"
#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "payload/install/uninstall_transaction.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/shell_services.h"

using namespace game_files;
using namespace uninstall_text;

namespace {

Text Lines(const std::vector<Text>& paths) {
    Text lines;
    for (const Text& path : paths) lines += path + L"\r\n";
    return lines;
}

// Why the uninstall stopped, naming the file; the folder is as it was, unless the undo
// could not finish either.
void ReportStopped(const UninstallOutcome& outcome) {
    Text text;
    switch (outcome.status) {
        case UninstallStatus::FileInUse: text = kNotRemoved + outcome.blocker + kNotRemovedInUse; break;
        case UninstallStatus::NotRestored: text = kNotRestored + outcome.blocker + kNotRestoredAdvice; break;
        case UninstallStatus::Done:
        case UninstallStatus::NotWritable: text = kNotRemoved + outcome.blocker + kNotRemovedNotWritable; break;
    }
    ShowMessageBox(text, kBoxWarningOk, kFailedTitle);
}

void TellWhatWasKept(const UninstallOutcome& outcome) {
    if (outcome.keptChanged.empty()) return;
    Text text = kKeptChanged + Lines(outcome.keptChanged);
    if (!outcome.originalsBeside.empty()) text += kOriginalsBeside + Lines(outcome.originalsBeside);
    ShowMessageBox(text, kBoxInformationOk, kKeptTitle);
}

// Everything the installs recorded goes as one transaction (without a record, the files
// given alone, both or neither), then the shortcut to this folder's launcher.
void RemoveThePatch(const DialogUnits& dialog, const Text& folder, const std::vector<Text>& always) {
    UninstallTransaction uninstall(folder);
    const bool recorded = uninstall.LoadRecord();
    const UninstallOutcome outcome = uninstall.Run(always, kOriginalMark);
    if (outcome.status != UninstallStatus::Done) {
        ReportStopped(outcome);
        return;
    }
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    // A shortcut that cannot be removed is only a link to nothing: not worth a message.
    // Without a record nothing says the shortcut is the patch's.
    if (recorded && !desktop.empty())
        static_cast<void>(RemoveShortcutTo(desktop + install_text::kShortcutName, InGameFolder(folder, kLauncherFile)));
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    TellWhatWasKept(outcome);
    UnloadWindow(dialog.dialog);
}

}  // namespace

void UninstallPatch(const DialogUnits& dialog) {
    const ActionGuard guard;
    if (!guard.acquired()) return;

    const Text folder = GameFolderFromBox(GetUnitText(dialog.pathBox, prop::kContent), FullPath);
    if (folder.empty()) {
        ShowMessageBox(kNoFolder, kBoxInformationOk, kNoFolderTitle);
        return;
    }
    const FolderClaim claim(folder);
    if (!HeldOrToldBusy(claim)) return;
    // An install cut short is undone (or finished) before the files are looked for.
    if (!FinishInterruptedTransaction(folder)) return;
    UniqueFind search;
    const Text foundPatchArchive = FindFirstMatch(InGameFolder(folder, kPatchArchive), search);
    const Text foundLauncher = FindFirstMatch(InGameFolder(folder, kLauncherFile), search);
    if (FindFirstMatch(InGameFolder(folder, kGameExecutable), search).empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kCheckTitle);
        return;
    }
    if (foundLauncher.empty()) {
        ShowMessageBox(kNotInstalled, kBoxInformationOk, kCheckTitle);
        return;
    }
    if (ShowMessageBox(kConfirm, kBoxInformationYesNo, kConfirmTitle) != MessageBoxResult::Yes) return;

    // By the names found, with the letter case stored on disk, whatever a record says of them.
    std::vector<Text> patchAndLauncher;
    for (const Text& name : {foundPatchArchive, foundLauncher})
        if (!name.empty()) patchAndLauncher.push_back(InGameFolder(folder, L"\\" + name));
    RemoveThePatch(dialog, folder, patchAndLauncher);
}
