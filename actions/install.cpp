#include "actions/install.h"

#include "actions/component_progress.h"
#include "actions/folder_busy.h"
#include "actions/game_folder.h"
#include "actions/interrupted_install.h"
#include "actions/player_messages.h"
#include "actions/work_guard.h"
#include "app/program_texts.h"
#include "build_settings.h"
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
        case InstallFailure::BadMemberName: return Named(kBadMemberName, path);
        case InstallFailure::SameFileTwice: return Named(kSameFileTwice, path);
        case InstallFailure::FolderInTheWay: return Named(kFolderInTheWay, path);
        case InstallFailure::FileInTheWay: return Named(kFileInTheWay, path);
        case InstallFailure::ReadOnlyDrive: return kReadOnlyDrive;
        case InstallFailure::FileInUse: return kFileInUse;
        case InstallFailure::FolderNotWritable: return kFolderNotWritable;
        case InstallFailure::DiskFull: return kDiskFull;
        case InstallFailure::NewerInstaller: return newer_text::kText;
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

bool CreateDesktopShortcut(const Text& installDir) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    if (desktop.empty()) return false;  // never a link in whatever folder is current
    return CreateShortcut(desktop + kShortcutName, InGameFolder(installDir, kLauncherFile), TOVELA_GROUP_NAME,
                          L"", InGameFolder(installDir, L"\\"));
}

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
    const FolderClaim claim(installDir);
    if (!HeldOrToldBusy(claim)) return;
    // What an install cut short left in the folder goes first, whatever follows.
    if (!FinishInterruptedTransaction(installDir)) return;
    UniqueFind search;
    if (FindFirstMatch(InGameFolder(installDir, kGameExecutable), search).empty()) {
        ShowMessageBox(kWrongFolder, kBoxInformationOk, kErrorTitle);
        return;
    }
    if (ShowMessageBox(kTerms, kBoxInformationYesNo, kTermsTitle) == MessageBoxResult::No) return;

    SetUnitProperty(dialog.statusLabel, prop::kVisible, true);
    DelayWithEvents(pauseBeforeExtraction);
    InstallTransaction install(installDir);
    if (!install.Begin()) {
        ReportFailure(dialog, install, ProblemText(install.BeginFailure(), installDir));
        return;
    }
    ComponentProgress progress(dialog.zip);
    const ExtractionReport extraction = install.Extract(progress, programTexts.archivePath);
    if (extraction.failure != InstallFailure::None) {
        ReportFailure(dialog, install, ProblemText(extraction.failure, extraction.path));
        return;
    }
    if (!install.StageFile(InGameFolder(installDir, kLauncherFile), LauncherPayload())) {
        ReportFailure(dialog, install, kLauncherNotWritten);
        return;
    }
    if (const InstallProblem problem = install.Commit(); problem.failure != InstallFailure::None) {
        ReportFailure(dialog, install, ProblemText(problem.failure, problem.path));
        return;
    }

    SetButtonsDisabled(dialog, true);
    ShowMessageBox(kDone, kBoxPlainOk, kDoneTitle);
    SetUnitProperty(dialog.statusLabel, prop::kCaption, kLabelDone);
    if (!CreateDesktopShortcut(installDir)) ShowMessageBox(kShortcutNotSaved, kBoxWarningOk, kDoneTitle);
    SetButtonsDisabled(dialog, false);
    UnloadWindow(dialog.dialog);
}
