#include "actions/uninstall.h"

#include "actions/administrator.h"
#include "actions/folder_busy.h"
#include "actions/game_folder.h"
#include "actions/interrupted_install.h"
#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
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
void ReportStopped(const UninstallOutcome& outcome, const Text& folder) {
    Text text;
    switch (outcome.status) {
        case UninstallStatus::FileInUse: text = kNotRemoved + outcome.blocker + kNotRemovedInUse; break;
        case UninstallStatus::NotRestored: text = kNotRestored + outcome.blocker + kNotRestoredAdvice; break;
        case UninstallStatus::Done:
        case UninstallStatus::NotWritable:
            text = kNotRemoved + outcome.blocker + UninstallRefusalAdvice(folder, kNotRemovedNotWritable);
            break;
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

// The patch's two files as they are named on disk, with the letter case stored there.
struct FoundFiles {
    Text patchArchive;
    Text launcher;
};

// False, after telling the player, when the folder holds no game or no patch. A folder
// whose record shows an install goes on without its launcher: security software may have
// taken it, and the rest must still go.
bool FindGameFiles(const Text& folder, FoundFiles& found) {
    UniqueFind search;
    found.patchArchive = FindFirstMatch(InGameFolder(folder, kPatchArchive), search);
    found.launcher = FindFirstMatch(InGameFolder(folder, kLauncherFile), search);
    if (FindFirstMatch(InGameFolder(folder, kGameExecutable), search).empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kCheckTitle);
        return false;
    }
    if (found.launcher.empty() && !UninstallTransaction(folder).LoadRecord()) {
        ShowMessageBox(kNotInstalled, kBoxInformationOk, kCheckTitle);
        return false;
    }
    return true;
}

// What one uninstall did: what it kept is told at the end, and only a recorded install's
// shortcut is known to be the patch's.
struct Removed {
    UninstallOutcome outcome;
    bool recorded = false;
};

// From the confirmation on: everything the installs recorded goes as one transaction
// (without a record, the two files alone, both or neither).
UninstallEnd RemoveFromFolder(const Text& folder, const FoundFiles& found, Removed& removed) {
    // By the names found, with the letter case stored on disk, whatever a record says of them.
    std::vector<Text> patchAndLauncher;
    for (const Text& name : {found.patchArchive, found.launcher})
        if (!name.empty()) patchAndLauncher.push_back(InGameFolder(folder, L"\\" + name));
    UninstallTransaction uninstall(folder);
    removed.recorded = uninstall.LoadRecord();
    removed.outcome = uninstall.Run(patchAndLauncher, kOriginalMark);
    if (removed.outcome.status == UninstallStatus::Done) return UninstallEnd::Removed;
    return StoppedOrAdministrator(removed.outcome.status == UninstallStatus::NotWritable, folder,
                                  [&] { ReportStopped(removed.outcome, folder); });
}

// The folder claimed, checked and confirmed, up to the uninstall's end in this run.
UninstallEnd ClaimAndUninstall(const Text& folder, Removed& removed) {
    const FolderClaim claim(folder);
    if (!HeldOrToldBusy(claim)) return UninstallEnd::Stopped;
    // An install cut short is undone (or finished) before the files are looked for.
    if (!FinishInterruptedTransaction(folder)) return UninstallEnd::Stopped;
    FoundFiles found;
    if (!FindGameFiles(folder, found)) return UninstallEnd::Stopped;
    if (ShowMessageBox(kConfirm, kBoxInformationYesNo, kConfirmTitle) != MessageBoxResult::Yes)
        return UninstallEnd::Stopped;
    return RemoveFromFolder(folder, found, removed);
}  // the claim goes here: an administrator's run takes it next

// The folder is given back: the shortcut to its launcher goes from this user's desktop.
void FinishUninstall(const DialogUnits& dialog, const Text& folder, const Removed& removed) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    // A shortcut that cannot be removed is only a link to nothing: not worth a message.
    // Without a record nothing says the shortcut is the patch's.
    if (removed.recorded && !desktop.empty())
        static_cast<void>(RemoveShortcutTo(desktop + install_text::kShortcutName, InGameFolder(folder, kLauncherFile)));
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    TellWhatWasKept(removed.outcome);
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
    Removed removed;
    switch (ClaimAndUninstall(folder, removed)) {
        case UninstallEnd::Removed: FinishUninstall(dialog, folder, removed); return;
        case UninstallEnd::Stopped: return;
        case UninstallEnd::AsAdministrator: break;
    }
    // What the elevated run kept it has told itself.
    removed.outcome = {};
    if (RunAsAdministrator({HandedOverAction::Uninstall, folder, programTexts.archivePath}) ==
        AdministratorResult::Done)
        FinishUninstall(dialog, folder, removed);
}

void UninstallHandedOver(const DialogUnits& dialog, const Text& folder) {
    const ActionGuard guard;
    int exitCode = elevated_exit::kFailed;
    {
        const FolderClaim claim(folder);
        FoundFiles found;
        if (!claim.held()) {
            static_cast<void>(HeldOrToldBusy(claim));
            exitCode = elevated_exit::kBusy;
        } else if (FinishInterruptedTransaction(folder) && FindGameFiles(folder, found)) {
            Removed removed;
            if (RemoveFromFolder(folder, found, removed) == UninstallEnd::Removed) {
                TellWhatWasKept(removed.outcome);
                exitCode = elevated_exit::kDone;
            }
        }
    }
    SetExitCode(exitCode);
    UnloadWindow(dialog.dialog);
}
