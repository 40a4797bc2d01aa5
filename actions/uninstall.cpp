#include "actions/uninstall.h"

#include "actions/administrator.h"
#include "actions/disk.h"
#include "actions/open_folder.h"
#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/path_rules.h"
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
void ReportStopped(GameFolderWork& work, const Problem& problem) {
    Text text;
    switch (problem.cause) {
        case Cause::FileInUse: text = kNotRemoved + problem.path + kNotRemovedInUse; break;
        case Cause::NotRestored: text = kNotRestored + problem.path + kNotRestoredAdvice; break;
        case Cause::AccessDenied:
            text = kNotRemoved + problem.path + UninstallRefusalAdvice(work, kNotRemovedNotWritable);
            break;
        case Cause::OtherDrive: text = kNotRemovedOtherDrive + problem.path + kNotRemovedOtherDriveAdvice; break;
        default: text = kNotRemoved + problem.path + kNotRemovedNotWritable; break;
    }
    ShowMessageBox(text, kBoxWarningOk, kFailedTitle);
}

void TellWhatWasKept(const UninstallKept& outcome) {
    if (outcome.keptChanged.empty()) return;
    Text text = kKeptChanged + Lines(outcome.keptChanged);
    if (!outcome.originalsBeside.empty()) text += kOriginalsBeside + Lines(outcome.originalsBeside);
    ShowMessageBox(text, kBoxInformationOk, kKeptTitle);
}

enum class UninstallEnd { Removed, Stopped, AsAdministrator };

// A refusal where the folder itself takes no change: for an administrator's run to do, once
// the player agrees; the folder is as it was. Otherwise `tell` says why it stopped.
template <typename Tell>
UninstallEnd StoppedOrAdministrator(bool accessDenied, GameFolderWork& work, Tell tell) {
    if (accessDenied && AdministratorCouldWrite(work)) {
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
bool FindGameFiles(const GameFolderWork& work, FoundFiles& found) {
    UniqueFind search;
    found.patchArchive = FindFirstMatch(work.InFolder(kPatchArchive), search);
    found.launcher = FindFirstMatch(work.InFolder(kLauncherFile), search);
    if (FindFirstMatch(work.InFolder(kGameExecutable), search).empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kCheckTitle);
        return false;
    }
    if (found.launcher.empty() && !work.Recorded()) {
        ShowMessageBox(kNotInstalled, kBoxInformationOk, kCheckTitle);
        return false;
    }
    return true;
}

// What one uninstall did: what it kept is told at the end, and only a recorded install's
// shortcut is known to be the patch's.
struct Removed {
    UninstallKept kept;
    bool recorded = false;
};

// From the confirmation on: everything the installs recorded goes as one transaction
// (without a record, the two files alone, both or neither).
UninstallEnd RemoveFromFolder(GameFolderWork& work, const FoundFiles& found, Removed& removed) {
    // By the names found, with the letter case stored on disk, whatever a record says of them.
    std::vector<Text> patchAndLauncher;
    for (const Text& name : {found.patchArchive, found.launcher})
        if (!name.empty()) patchAndLauncher.push_back(work.InFolder(name));
    removed.recorded = work.Recorded();
    const Problem problem = work.Uninstall(patchAndLauncher, kOriginalMark, removed.kept);
    if (!problem) return UninstallEnd::Removed;
    return StoppedOrAdministrator(problem.cause == Cause::AccessDenied, work, [&] { ReportStopped(work, problem); });
}

// The folder claimed, checked and confirmed, up to the uninstall's end in this run.
// `folder` gets the folder made full.
UninstallEnd ClaimAndUninstall(const Text& typed, Text& folder, Removed& removed) {
    FolderOnDisk work(typed);
    // An install cut short is undone (or finished) before the files are looked for; where
    // that needs administrator rights, an administrator's run does it, and looks for them.
    const Problem opened = work->Open();
    const bool recoverAsAdministrator = AdministratorCouldRecover(*work, opened);
    if (opened && !recoverAsAdministrator) {
        TellNotOpened(opened);
        return UninstallEnd::Stopped;
    }
    folder = work->Folder();
    FoundFiles found;
    if (recoverAsAdministrator) {
        UniqueFind search;
        if (FindFirstMatch(work->InFolder(kGameExecutable), search).empty()) {
            ShowMessageBox(kWrongFolder, kBoxInformationOk, kCheckTitle);
            return UninstallEnd::Stopped;
        }
    } else if (!FindGameFiles(*work, found)) {
        return UninstallEnd::Stopped;
    }
    if (ShowMessageBox(kConfirm, kBoxInformationYesNo, kConfirmTitle) != MessageBoxResult::Yes)
        return UninstallEnd::Stopped;
    if (recoverAsAdministrator)
        return PlayerAgreesToRecoverAsAdministrator(HandedOverAction::Uninstall, opened.path)
                   ? UninstallEnd::AsAdministrator
                   : UninstallEnd::Stopped;
    return RemoveFromFolder(*work, found, removed);
}  // the claim goes here: an administrator's run takes it next

// The folder is given back: the shortcut to its launcher goes from this user's desktop.
void FinishUninstall(const DialogUnits& dialog, const Text& folder, const Removed& removed) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    // A shortcut that cannot be removed is only a link to nothing: not worth a message.
    // Without a record nothing says the shortcut is the patch's.
    if (removed.recorded && !desktop.empty())
        static_cast<void>(RemoveShortcutTo(desktop + install_text::kShortcutName, InFolder(folder, kLauncherFile)));
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    TellWhatWasKept(removed.kept);
    UnloadWindow(dialog.dialog);
}

}  // namespace

void UninstallPatch(const DialogUnits& dialog) {
    const ActionGuard guard;
    if (!guard.acquired()) return;

    const Text typed = FolderAsTyped(GetUnitText(dialog.pathBox, prop::kContent));
    if (typed.empty()) {
        ShowMessageBox(kNoFolder, kBoxInformationOk, kNoFolderTitle);
        return;
    }
    Removed removed;
    Text folder;
    switch (ClaimAndUninstall(typed, folder, removed)) {
        case UninstallEnd::Removed: FinishUninstall(dialog, folder, removed); return;
        case UninstallEnd::Stopped: return;
        case UninstallEnd::AsAdministrator: break;
    }
    // What the elevated run kept it has told itself.
    removed.kept = {};
    if (RunAsAdministrator({HandedOverAction::Uninstall, folder, programTexts.archivePath}) ==
        AdministratorResult::Done)
        FinishUninstall(dialog, folder, removed);
}

void UninstallHandedOver(const DialogUnits& dialog, const Text& folder) {
    const ActionGuard guard;
    int exitCode = elevated_exit::kFailed;
    {
        FolderOnDisk work(folder);
        FoundFiles found;
        if (const Problem opened = work->Open()) {
            TellNotOpened(opened);
            if (opened.cause == Cause::Busy) exitCode = elevated_exit::kBusy;
        } else if (FindGameFiles(*work, found)) {
            Removed removed;
            if (RemoveFromFolder(*work, found, removed) == UninstallEnd::Removed) {
                TellWhatWasKept(removed.kept);
                exitCode = elevated_exit::kDone;
            }
        }
    }
    SetExitCode(exitCode);
    UnloadWindow(dialog.dialog);
}
