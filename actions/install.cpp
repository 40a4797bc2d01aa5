#include "actions/install.h"

#include "actions/administrator.h"
#include "actions/component_progress.h"
#include "actions/disk.h"
#include "actions/open_folder.h"
#include "actions/player_messages.h"
#include "actions/virtual_store_copies.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "build_settings.h"
#include "payload/launcher/launcher_payload.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/path_rules.h"
#include "platform/shell_services.h"

using namespace game_files;
using namespace install_text;

namespace {

void SetButtonsDisabled(const DialogUnits& dialog, bool disabled) {
    SetUnitProperty(dialog.installButton, prop::kDisabled, disabled);
    SetUnitProperty(dialog.uninstallButton, prop::kDisabled, disabled);
    SetUnitProperty(dialog.browseButton, prop::kDisabled, disabled);
}

Text Named(const NamedProblem& problem, const Text& name) { return problem.before + name + problem.after; }

// What the player is told for a failure, naming the member or the path it concerns.
Text ProblemText(const Problem& problem) {
    const Text& path = problem.path;
    switch (problem.cause) {
        case Cause::None: return L"";
        case Cause::ArchiveMissing: return kArchiveMissing;
        case Cause::ArchiveDamaged: return kArchiveDamaged;
        case Cause::ArchiveInUse: return kArchiveInUse;
        case Cause::BadMemberName: return Named(kBadMemberName, path.empty() ? Text(kNameNotShown) : path);
        case Cause::SameFileTwice: return Named(kSameFileTwice, path);
        case Cause::NameClash: return Named(kNameClash, path);
        case Cause::EncryptedMember: return Named(kEncryptedMember, path);
        case Cause::MethodNotRead: return Named(kMethodNotRead, path);
        case Cause::DataInFront: return kDataInFront;
        case Cause::NoMembers: return kNoMembers;
        case Cause::FolderInTheWay: return Named(kFolderInTheWay, path);
        case Cause::FileInTheWay: return Named(kFileInTheWay, path);
        case Cause::ReadOnlyDrive: return kReadOnlyDrive;
        case Cause::FileInUse: return kFileInUse;
        case Cause::AccessDenied: return kFolderNotWritable;
        case Cause::DiskFull: return kDiskFull;
        case Cause::NewerInstaller: return NotOpenedText(problem);
        case Cause::Blocked: return Named(kBlockedBySecurity, path);
        case Cause::OtherDrive: return Named(kOtherDrive, path);
        case Cause::NotRestored: return kNotRestored;
        // Met when the folder is opened, or by a begin that finds what an interrupted run
        // left still there.
        case Cause::Busy:
        case Cause::InterruptedHeld:
        case Cause::InterruptedDenied: return NotOpenedText(problem);
        case Cause::DiskTrouble: break;
    }
    return Named(kDiskTrouble, path.empty() ? Text(L"（不知道是哪一个文件）") : path);
}

// The patch did not go in: undo what it staged, say what failed and what to do, and
// leave the dialog open.
void ReportFailure(const DialogUnits& dialog, GameFolderWork& work, const Text& problem) {
    SetButtonsDisabled(dialog, true);
    const bool restored = !work.Rollback();
    SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelFailed);
    ShowMessageBox(restored ? problem : Text(kNotRestored), kBoxWarningOk, kFailedTitle);
    SetButtonsDisabled(dialog, false);
}

enum class InstallEnd { Installed, Failed, AsAdministrator };

// Access denied where the folder itself takes no new file: undone, and, once the player
// agrees, for an administrator's run to do; otherwise told as any other failure.
InstallEnd FailureOrAdministrator(const DialogUnits& dialog, GameFolderWork& work, const Problem& problem,
                                  const Text& text) {
    if (problem.cause == Cause::AccessDenied && AdministratorCouldWrite(work)) {
        SetButtonsDisabled(dialog, true);
        const bool restored = !work.Rollback();
        SetButtonsDisabled(dialog, false);
        if (!restored) {
            SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelFailed);
            ShowMessageBox(kNotRestored, kBoxWarningOk, kFailedTitle);
            return InstallEnd::Failed;
        }
        if (PlayerAgreesToAdministrator(HandedOverAction::Install)) return InstallEnd::AsAdministrator;
        SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelFailed);
        return InstallEnd::Failed;
    }
    ReportFailure(dialog, work, problem.cause == Cause::AccessDenied ? InstallRefusal(work, text) : text);
    return InstallEnd::Failed;
}

// The launcher where the install put it, with the size it was written with.
FileToCheck LauncherAsWritten(const GameFolderWork& work) { return {work.InFolder(kLauncherFile), LauncherPayload().size()}; }

// What an earlier install made that this patch no longer has, and that stayed because the
// player changed it: told once the install is complete.
void TellWhatWasKept(const std::vector<Text>& kept) {
    if (kept.empty()) return;
    Text text = kKeptNoLongerPatched;
    for (const Text& path : kept) text += path + L"\r\n";
    ShowMessageBox(text, kBoxInformationOk, kKeptTitle);
}

// From the extraction on: the archive unpacked and the launcher staged, all put in place
// or all undone. `kept` gets what the install left because the player changed it.
InstallEnd InstallIntoFolder(const DialogUnits& dialog, GameFolderWork& work, std::vector<Text>& kept) {
    if (const Problem problem = work.BeginInstall())
        return FailureOrAdministrator(dialog, work, problem, ProblemText(problem));
    ComponentProgress progress(dialog.zip);
    if (const Problem problem = work.Extract(progress, programTexts.archivePath))
        return FailureOrAdministrator(dialog, work, problem, ProblemText(problem));
    if (const Problem problem = work.StageFile(work.InFolder(kLauncherFile), LauncherPayload())) {
        if (problem.cause == Cause::Blocked) {
            ReportFailure(dialog, work, ProblemText(problem));
            return InstallEnd::Failed;
        }
        return FailureOrAdministrator(dialog, work, problem, kLauncherNotWritten);
    }
    // The launcher is what the player starts: the install is complete only while it is there.
    if (const Problem problem = work.Commit({LauncherAsWritten(work)})) {
        ReportFailure(dialog, work, ProblemText(problem));
        return InstallEnd::Failed;
    }
    kept = work.KeptChanged();
    return InstallEnd::Installed;
}

bool CreateDesktopShortcut(const Text& installDir) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    if (desktop.empty()) return false;  // never a link in whatever folder is current
    return CreateShortcut(desktop + kShortcutName, InFolder(installDir, kLauncherFile), TOVELA_GROUP_NAME,
                          L"", InFolder(installDir, L"\\"));
}

// The patch is in place: the completion box, then the shortcut on this user's desktop,
// unless security software has taken the launcher meanwhile.
void FinishInstall(const DialogUnits& dialog, const Text& installDir, const std::vector<Text>& kept = {}) {
    SetButtonsDisabled(dialog, true);
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    TellWhatWasKept(kept);
    SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelDone);
    FolderOnDisk folder(installDir);
    if (const Problem taken = folder->CheckInPlace({InFolder(installDir, kLauncherFile), LauncherPayload().size()})) {
        ShowMessageBox(Named(kLauncherTakenNoShortcut, taken.path), kBoxWarningOk, kDoneTitle);
    } else if (!CreateDesktopShortcut(installDir)) {
        ShowMessageBox(kShortcutNotSaved, kBoxWarningOk, kDoneTitle);
    }
    OfferToRecycleVirtualStoreCopies(installDir);
    SetButtonsDisabled(dialog, false);
    UnloadWindow(dialog.dialog);
}

// The folder claimed, checked and agreed to, up to the install's end in this run.
// `installDir` gets the folder made full.
InstallEnd ClaimAndInstall(const DialogUnits& dialog, const Text& typed, Text& installDir, std::vector<Text>& kept) {
    FolderOnDisk folder(typed);
    // What an interrupted run left and this one may not clear, an administrator's run may:
    // offered once the folder is the game's and the terms are agreed to.
    const Problem opened = folder->Open();
    const bool recoverAsAdministrator = AdministratorCouldRecover(*folder, opened);
    if (opened && !recoverAsAdministrator) {
        TellNotOpened(opened);
        return InstallEnd::Failed;
    }
    installDir = folder->Folder();
    UniqueFind search;
    if (FindFirstMatch(folder->InFolder(kGameExecutable), search).empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kErrorTitle);
        return InstallEnd::Failed;
    }
    if (ShowMessageBox(kTerms, kBoxInformationYesNo, kTermsTitle) == MessageBoxResult::No) return InstallEnd::Failed;

    SetUnitProperty(dialog.statusLabel, prop::kVisible, true);
    DelayWithEvents(pauseBeforeExtraction);
    if (recoverAsAdministrator) {
        if (PlayerAgreesToRecoverAsAdministrator(HandedOverAction::Install, opened.path))
            return InstallEnd::AsAdministrator;
        SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelFailed);
        return InstallEnd::Failed;
    }
    return InstallIntoFolder(dialog, *folder, kept);
}  // the claim goes here: an administrator's run takes it next

}  // namespace

int pauseBeforeExtraction = kPauseBeforeExtraction;

void InstallPatch(const DialogUnits& dialog) {
    const ActionGuard guard;
    if (!guard.acquired()) return;  // a second click while one install waits or works

    const Text typed = FolderAsTyped(GetUnitText(dialog.pathBox, prop::kContent));
    if (typed.empty()) {
        ShowMessageBox(kNoFolder, kBoxInformationOk, kErrorTitle);
        return;
    }
    Text installDir;
    std::vector<Text> kept;
    switch (ClaimAndInstall(dialog, typed, installDir, kept)) {
        case InstallEnd::Installed: FinishInstall(dialog, installDir, kept); return;
        case InstallEnd::Failed: return;
        case InstallEnd::AsAdministrator: break;
    }
    SetButtonsDisabled(dialog, true);
    const AdministratorResult result =
        RunAsAdministrator({HandedOverAction::Install, installDir, programTexts.archivePath});
    SetButtonsDisabled(dialog, false);
    if (result == AdministratorResult::Done) {
        FinishInstall(dialog, installDir);
    } else {
        SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelFailed);
    }
}

void InstallHandedOver(const DialogUnits& dialog, const Text& installDir) {
    const ActionGuard guard;
    int exitCode = elevated_exit::kFailed;
    {
        FolderOnDisk folder(installDir);
        if (const Problem opened = folder->Open()) {
            TellNotOpened(opened);
            if (opened.cause == Cause::Busy) exitCode = elevated_exit::kBusy;
        } else {
            SetUnitProperty(dialog.statusLabel, prop::kVisible, true);
            std::vector<Text> kept;
            if (InstallIntoFolder(dialog, *folder, kept) == InstallEnd::Installed) {
                SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelDone);
                // The run that handed the work over tells the completion; what stayed only this one knows.
                TellWhatWasKept(kept);
                exitCode = elevated_exit::kDone;
            }
        }
    }
    SetExitCode(exitCode);
    UnloadWindow(dialog.dialog);
}
