#include "actions/install.h"

#include "actions/administrator.h"
#include "actions/component_progress.h"
#include "actions/folder_busy.h"
#include "actions/game_folder.h"
#include "actions/interrupted_install.h"
#include "actions/player_messages.h"
#include "actions/virtual_store_copies.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "build_settings.h"
#include "payload/install/in_place_check.h"
#include "payload/install/install_transaction.h"
#include "payload/launcher/launcher_payload.h"
#include "platform/file_services.h"
#include "platform/framework.h"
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
Text ProblemText(InstallFailure failure, const Text& path) {
    switch (failure) {
        case InstallFailure::None: return L"";
        case InstallFailure::ArchiveMissing: return kArchiveMissing;
        case InstallFailure::ArchiveDamaged: return kArchiveDamaged;
        case InstallFailure::ArchiveInUse: return kArchiveInUse;
        case InstallFailure::BadMemberName: return Named(kBadMemberName, path.empty() ? Text(kNameNotShown) : path);
        case InstallFailure::SameFileTwice: return Named(kSameFileTwice, path);
        case InstallFailure::NameClash: return Named(kNameClash, path);
        case InstallFailure::EncryptedMember: return Named(kEncryptedMember, path);
        case InstallFailure::MethodNotRead: return Named(kMethodNotRead, path);
        case InstallFailure::DataInFront: return kDataInFront;
        case InstallFailure::NoMembers: return kNoMembers;
        case InstallFailure::FolderInTheWay: return Named(kFolderInTheWay, path);
        case InstallFailure::FileInTheWay: return Named(kFileInTheWay, path);
        case InstallFailure::ReadOnlyDrive: return kReadOnlyDrive;
        case InstallFailure::FileInUse: return kFileInUse;
        case InstallFailure::FolderNotWritable: return kFolderNotWritable;
        case InstallFailure::DiskFull: return kDiskFull;
        case InstallFailure::NewerInstaller: return newer_text::kText;
        case InstallFailure::Blocked: return Named(kBlockedBySecurity, path);
        case InstallFailure::DiskTrouble: break;
    }
    return Named(kDiskTrouble, path.empty() ? Text(L"（不知道是哪一个文件）") : path);
}

// The patch did not go in: undo what it staged, say what failed and what to do, and
// leave the dialog open.
void ReportFailure(const DialogUnits& dialog, InstallTransaction& install, const Text& problem) {
    SetButtonsDisabled(dialog, true);
    const bool restored = install.Rollback();
    SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelFailed);
    ShowMessageBox(restored ? problem : Text(kNotRestored), kBoxWarningOk, kFailedTitle);
    SetButtonsDisabled(dialog, false);
}

enum class InstallEnd { Installed, Failed, AsAdministrator };

// Access denied where the folder itself takes no new file: undone, and, once the player
// agrees, for an administrator's run to do; otherwise told as any other failure.
InstallEnd FailureOrAdministrator(const DialogUnits& dialog, InstallTransaction& install, const Text& installDir,
                                  InstallFailure failure, const Text& problem) {
    if (failure == InstallFailure::FolderNotWritable && AdministratorCouldWrite(installDir)) {
        SetButtonsDisabled(dialog, true);
        const bool restored = install.Rollback();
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
    ReportFailure(dialog, install,
                  failure == InstallFailure::FolderNotWritable ? InstallRefusal(installDir, problem) : problem);
    return InstallEnd::Failed;
}

// The launcher where the install put it, with the size it was written with.
FileToCheck LauncherAsWritten(const Text& installDir) {
    return {InGameFolder(installDir, kLauncherFile), LauncherPayload().size()};
}

// From the extraction on: the archive unpacked and the launcher staged, all put in place
// or all undone.
InstallEnd InstallIntoFolder(const DialogUnits& dialog, const Text& installDir) {
    InstallTransaction install(installDir);
    if (!install.Begin()) {
        const InstallFailure failure = install.BeginFailure();
        return FailureOrAdministrator(dialog, install, installDir, failure, ProblemText(failure, installDir));
    }
    ComponentProgress progress(dialog.zip);
    const ExtractionReport extraction = install.Extract(progress, programTexts.archivePath);
    if (extraction.failure != InstallFailure::None) {
        return FailureOrAdministrator(dialog, install, installDir, extraction.failure,
                                      ProblemText(extraction.failure, extraction.path));
    }
    const Text launcher = InGameFolder(installDir, kLauncherFile);
    if (!install.StageFile(launcher, LauncherPayload())) {
        if (const InstallProblem blocked = install.StageFileBlocked(); blocked.failure != InstallFailure::None) {
            ReportFailure(dialog, install, ProblemText(blocked.failure, blocked.path));
            return InstallEnd::Failed;
        }
        return FailureOrAdministrator(dialog, install, installDir, InstallFailure::FolderNotWritable, kLauncherNotWritten);
    }
    // The launcher is what the player starts: the install is complete only while it is there.
    if (const InstallProblem problem = install.Commit({LauncherAsWritten(installDir)});
        problem.failure != InstallFailure::None) {
        ReportFailure(dialog, install, ProblemText(problem.failure, problem.path));
        return InstallEnd::Failed;
    }
    return InstallEnd::Installed;
}

bool CreateDesktopShortcut(const Text& installDir) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    if (desktop.empty()) return false;  // never a link in whatever folder is current
    return CreateShortcut(desktop + kShortcutName, InGameFolder(installDir, kLauncherFile), TOVELA_GROUP_NAME,
                          L"", InGameFolder(installDir, L"\\"));
}

// The patch is in place: the completion box, then the shortcut on this user's desktop,
// unless security software has taken the launcher meanwhile.
void FinishInstall(const DialogUnits& dialog, const Text& installDir) {
    SetButtonsDisabled(dialog, true);
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelDone);
    const FileToCheck launcher = LauncherAsWritten(installDir);
    if (!StillInPlace(Win32StagingDisk(), launcher)) {
        ShowMessageBox(Named(kLauncherTakenNoShortcut, launcher.path), kBoxWarningOk, kDoneTitle);
    } else if (!CreateDesktopShortcut(installDir)) {
        ShowMessageBox(kShortcutNotSaved, kBoxWarningOk, kDoneTitle);
    }
    OfferToRecycleVirtualStoreCopies(installDir);
    SetButtonsDisabled(dialog, false);
    UnloadWindow(dialog.dialog);
}

// The folder claimed, checked and agreed to, up to the install's end in this run.
InstallEnd ClaimAndInstall(const DialogUnits& dialog, const Text& installDir) {
    const FolderClaim claim(installDir);
    if (!HeldOrToldBusy(claim)) return InstallEnd::Failed;
    // What an install cut short left in the folder goes first, whatever follows.
    if (!FinishInterruptedTransaction(installDir)) return InstallEnd::Failed;
    UniqueFind search;
    if (FindFirstMatch(InGameFolder(installDir, kGameExecutable), search).empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kErrorTitle);
        return InstallEnd::Failed;
    }
    if (ShowMessageBox(kTerms, kBoxInformationYesNo, kTermsTitle) == MessageBoxResult::No) return InstallEnd::Failed;

    SetUnitProperty(dialog.statusLabel, prop::kVisible, true);
    DelayWithEvents(pauseBeforeExtraction);
    return InstallIntoFolder(dialog, installDir);
}  // the claim goes here: an administrator's run takes it next

}  // namespace

int pauseBeforeExtraction = kPauseBeforeExtraction;

void InstallPatch(const DialogUnits& dialog) {
    const ActionGuard guard;
    if (!guard.acquired()) return;  // a second click while one install waits or works

    const Text installDir = GameFolderFromBox(GetUnitText(dialog.pathBox, prop::kContent), FullPath);
    if (installDir.empty()) {
        ShowMessageBox(kNoFolder, kBoxInformationOk, kErrorTitle);
        return;
    }
    switch (ClaimAndInstall(dialog, installDir)) {
        case InstallEnd::Installed: FinishInstall(dialog, installDir); return;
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
        const FolderClaim claim(installDir);
        if (!claim.held()) {
            static_cast<void>(HeldOrToldBusy(claim));
            exitCode = elevated_exit::kBusy;
        } else if (FinishInterruptedTransaction(installDir)) {
            SetUnitProperty(dialog.statusLabel, prop::kVisible, true);
            if (InstallIntoFolder(dialog, installDir) == InstallEnd::Installed) {
                SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelDone);
                exitCode = elevated_exit::kDone;
            }
        }
    }
    SetExitCode(exitCode);
    UnloadWindow(dialog.dialog);
}
