#include "actions/uninstall.h"

#include "actions/administrator.h"
#include "actions/folder_busy.h"
#include "actions/game_folder.h"
#include "actions/interrupted_install.h"
#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "payload/install/remove_together.h"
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

enum class UninstallEnd { Removed, Stopped, AsAdministrator };

// A refusal where the folder itself takes no change: for an administrator's run to do, once
// the player agrees; the folder is as it was. Otherwise `tell` says why it stopped.
template <typename Tell>
UninstallEnd StoppedOrAdministrator(bool accessDenied, const Text& folder, Tell tell) {
    if (accessDenied && AdministratorCouldWrite(folder)) {
        return PlayerAgreesToAdministrator(HandedOverAction::Uninstall) ? UninstallEnd::AsAdministrator
                                                                        : UninstallEnd::Stopped;
    }
    tell();
    return UninstallEnd::Stopped;
}

// Everything the installs recorded goes as one transaction; what was kept is told at the end.
UninstallEnd UndoRecordedInstalls(UninstallTransaction& uninstall, const Text& folder, const std::vector<Text>& always,
                                  UninstallOutcome& outcome) {
    outcome = uninstall.Run(always, kOriginalMark);
    if (outcome.status == UninstallStatus::Done) return UninstallEnd::Removed;
    return StoppedOrAdministrator(outcome.status == UninstallStatus::NotWritable, folder,
                                  [&] { ReportStopped(outcome); });
}

// Without a record (an older build's install, or one by hand): the two files alone, both
// or neither.
UninstallEnd RemovePatchAndLauncher(const Text& folder, const std::vector<Text>& files) {
    const Removal removal = RemoveTogether(folder, files);
    if (removal.removed) return UninstallEnd::Removed;
    return StoppedOrAdministrator(removal.error == DiskError::AccessDenied, folder, [&] {
        const wchar_t* advice = removal.error == DiskError::InUse ? kNotRemovedInUse : kNotRemovedNotWritable;
        ShowMessageBox(kNotRemoved + removal.blocker + advice, kBoxWarningOk, kFailedTitle);
    });
}

// The game's files as they are named on disk; false, after telling the player, when the
// folder holds no game or no patch. A folder whose record shows an install goes on
// without its launcher: security software may have taken it, and the rest must still go.
bool FindGameFiles(const Text& folder) {
    UniqueFind search;
    programTexts.foundPatchArchive = FindFirstMatch(InGameFolder(folder, kPatchArchive), search);
    programTexts.foundLauncher = FindFirstMatch(InGameFolder(folder, kLauncherFile), search);
    programTexts.foundGameExeForUninstall = FindFirstMatch(InGameFolder(folder, kGameExecutable), search);
    if (programTexts.foundGameExeForUninstall.empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kCheckTitle);
        return false;
    }
    if (programTexts.foundLauncher.empty() && !UninstallTransaction(folder).LoadRecord()) {
        ShowMessageBox(kNotInstalled, kBoxInformationOk, kCheckTitle);
        return false;
    }
    return true;
}

// From the confirmation on: the patch's files go, with the record or without it.
UninstallEnd RemoveFromFolder(const Text& folder, UninstallOutcome& outcome) {
    // By the names found, with the letter case stored on disk, whatever a record says of them.
    std::vector<Text> patchAndLauncher;
    for (const Text& name : {programTexts.foundPatchArchive, programTexts.foundLauncher})
        if (!name.empty()) patchAndLauncher.push_back(InGameFolder(folder, L"\\" + name));
    UninstallTransaction uninstall(folder);
    if (uninstall.LoadRecord()) return UndoRecordedInstalls(uninstall, folder, patchAndLauncher, outcome);
    return RemovePatchAndLauncher(folder, patchAndLauncher);
}

// The folder claimed, checked and confirmed, up to the uninstall's end in this run.
UninstallEnd ClaimAndUninstall(const Text& folder, UninstallOutcome& outcome) {
    const FolderClaim claim(folder);
    if (!HeldOrToldBusy(claim)) return UninstallEnd::Stopped;
    // An install cut short is undone (or finished) before the files are looked for.
    if (!FinishInterruptedTransaction(folder)) return UninstallEnd::Stopped;
    if (!FindGameFiles(folder)) return UninstallEnd::Stopped;
    if (ShowMessageBox(kConfirm, kBoxInformationYesNo, kConfirmTitle) != MessageBoxResult::Yes)
        return UninstallEnd::Stopped;
    return RemoveFromFolder(folder, outcome);
}  // the claim goes here: an administrator's run takes it next

// The folder is given back: the shortcut to its launcher goes from this user's desktop.
void FinishUninstall(const DialogUnits& dialog, const Text& folder, const UninstallOutcome& outcome) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    // A shortcut that cannot be removed is only a link to nothing: not worth a message.
    if (!desktop.empty())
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
    UninstallOutcome outcome;
    switch (ClaimAndUninstall(folder, outcome)) {
        case UninstallEnd::Removed: FinishUninstall(dialog, folder, outcome); return;
        case UninstallEnd::Stopped: return;
        case UninstallEnd::AsAdministrator: break;
    }
    // What the elevated run kept it has told itself.
    if (RunAsAdministrator({HandedOverAction::Uninstall, folder, programTexts.archivePath}) ==
        AdministratorResult::Done)
        FinishUninstall(dialog, folder, UninstallOutcome{});
}

void UninstallHandedOver(const DialogUnits& dialog, const Text& folder) {
    const ActionGuard guard;
    int exitCode = elevated_exit::kFailed;
    {
        const FolderClaim claim(folder);
        if (!claim.held()) {
            static_cast<void>(HeldOrToldBusy(claim));
            exitCode = elevated_exit::kBusy;
        } else if (FinishInterruptedTransaction(folder) && FindGameFiles(folder)) {
            UninstallOutcome outcome;
            if (RemoveFromFolder(folder, outcome) == UninstallEnd::Removed) {
                TellWhatWasKept(outcome);
                exitCode = elevated_exit::kDone;
            }
        }
    }
    SetExitCode(exitCode);
    UnloadWindow(dialog.dialog);
}
