#include "actions/uninstall.h"

#include "actions/folder_busy.h"
#include "actions/game_folder.h"
#include "actions/interrupted_install.h"
#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "payload/install/remove_together.h"
#include "platform/file_services.h"
#include "platform/framework.h"

using namespace game_files;
using namespace uninstall_text;

void UninstallPatch(const DialogUnits& dialog) {
    const ActionGuard guard;
    if (!guard.acquired()) return;

    const Text folder = GameFolderFromBox(GetUnitText(dialog.pathBox, prop::kContent));
    if (folder.empty()) {
        ShowMessageBox(kNoFolder, kBoxInformationOk, kNoFolderTitle);
        return;
    }
    const FolderClaim claim(folder);
    if (!HeldOrToldBusy(claim)) return;
    // An install cut short is undone (or finished) before the files are looked for.
    if (!FinishInterruptedInstall(folder)) return;
    UniqueFind search;
    programTexts.foundPatchArchive = FindFirstMatch(InGameFolder(folder, kPatchArchive), search);
    programTexts.foundLauncher = FindFirstMatch(InGameFolder(folder, kLauncherFile), search);
    programTexts.foundGameExeForUninstall = FindFirstMatch(InGameFolder(folder, kGameExecutable), search);
    if (programTexts.foundGameExeForUninstall.empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kCheckTitle);
        return;
    }
    if (programTexts.foundLauncher.empty()) {
        ShowMessageBox(kNotInstalled, kBoxInformationOk, kCheckTitle);
        return;
    }
    if (ShowMessageBox(kConfirm, kBoxInformationYesNo, kConfirmTitle) != MessageBoxResult::Yes) return;

    // Removed by the names found, with the letter case stored on disk, both or neither.
    std::vector<Text> files;
    for (const Text& name : {programTexts.foundPatchArchive, programTexts.foundLauncher})
        if (!name.empty()) files.push_back(InGameFolder(folder, L"\\" + name));
    if (const Removal removal = RemoveTogether(folder, files); !removal.removed) {
        const wchar_t* advice = removal.error == DiskError::InUse ? kNotRemovedInUse : kNotRemovedNotWritable;
        ShowMessageBox(kNotRemoved + removal.blocker + advice, kBoxWarningOk, kFailedTitle);
        return;
    }
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    UnloadWindow(dialog.dialog);
}
