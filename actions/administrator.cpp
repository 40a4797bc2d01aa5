#include "actions/administrator.h"

#include <zlib.h>

#include "actions/disk.h"
#include "actions/elevated_outcome.h"
#include "actions/player_messages.h"
#include "app/program_texts.h"
#include "payload/launcher/launcher_payload.h"
#include "platform/elevation.h"
#include "platform/file_services.h"
#include "platform/framework.h"

namespace {
bool g_handedOver = false;
// An elevated run does not see this user's mapped or subst drive letters.
HandOver AsElevatedRunGetsIt(const HandOver& handOver) {
    return {handOver.action, PathForElevatedRun(handOver.folder), PathForElevatedRun(handOver.archive)};
}

enum class FolderRefusal { Usual, EvenAsAdministrator, NetworkFolder };

FolderRefusal RefusalOf(GameFolderWork& work) {
    if (!work.RefusesNewFiles()) return FolderRefusal::Usual;
    if (g_handedOver || IsElevated()) return FolderRefusal::EvenAsAdministrator;
    if (!ElevationCanHelp(work.Folder())) return FolderRefusal::NetworkFolder;
    return FolderRefusal::Usual;
}

WrittenLauncher LauncherThisBuildWrites() {
    const auto bytes = LauncherPayload();
    return {bytes.size(), static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())))};
}

// The elevated run ended without saying it was done, or the folder does not show it.
void TellEnd(HandedOverAction action, ElevatedEnd end) {
    const bool install = action == HandedOverAction::Install;
    const bool unfinished = end == ElevatedEnd::Unfinished;
    using namespace administrator_text;
    const wchar_t* text = install ? (unfinished ? kEndedInstallUnfinished : kEndedInstallNothingLeft)
                                  : (unfinished ? kEndedUninstallUnfinished : kEndedUninstallNothingLeft);
    ShowMessageBox(text, kBoxWarningOk, install ? install_text::kFailedTitle : uninstall_text::kFailedTitle);
}

// Only a plain run hands its work over, and only once.
bool MayHandOver() { return !g_handedOver && !IsElevated(); }

// An administrator's run could reach the folder as this one does: it is no network folder
// (whose rights are the other computer's), and the hand-over carries it and database.bin
// exactly.
bool HandOverReaches(const Text& folder) {
    return ElevationCanHelp(folder) &&
           HandOverCarries(PathForElevatedRun(OwnProgramPath()),
                           AsElevatedRunGetsIt({HandedOverAction::Install, folder, programTexts.archivePath}));
}
}  // namespace

void MarkAsHandedOverRun() { g_handedOver = true; }
bool IsHandedOverRun() { return g_handedOver; }

bool AdministratorCouldWrite(GameFolderWork& work) {
    return MayHandOver() && HandOverReaches(work.Folder()) && work.RefusesNewFiles();
}

bool AdministratorCouldRecover(const GameFolderWork& work, const Problem& opened) {
    return opened.cause == Cause::InterruptedDenied && MayHandOver() && HandOverReaches(work.Folder());
}

Text InstallRefusal(GameFolderWork& work, const Text& usual) {
    switch (RefusalOf(work)) {
        case FolderRefusal::EvenAsAdministrator: return administrator_text::kRefusedEvenAsAdministrator;
        case FolderRefusal::NetworkFolder: return administrator_text::kNetworkFolderRefused;
        case FolderRefusal::Usual: break;
    }
    return usual;
}

Text UninstallRefusalAdvice(GameFolderWork& work, const Text& usual) {
    switch (RefusalOf(work)) {
        case FolderRefusal::EvenAsAdministrator: return administrator_text::kRemovalRefusedEvenAsAdministrator;
        case FolderRefusal::NetworkFolder: return administrator_text::kNetworkRemovalRefused;
        case FolderRefusal::Usual: break;
    }
    return usual;
}

bool PlayerAgreesToAdministrator(HandedOverAction action) {
    const bool install = action == HandedOverAction::Install;
    return ShowMessageBox(install ? administrator_text::kAskInstall : administrator_text::kAskUninstall,
                          kBoxWarningYesNo, administrator_text::kTitle) == MessageBoxResult::Yes;
}

bool PlayerAgreesToRecoverAsAdministrator(HandedOverAction action, const Text& refused) {
    using namespace administrator_text;
    const Text text = kAskRecoveryBefore + refused +
                      (action == HandedOverAction::Install ? kAskRecoveryInstallAfter : kAskRecoveryUninstallAfter);
    return ShowMessageBox(text, kBoxWarningYesNo, kTitle) == MessageBoxResult::Yes;
}

AdministratorResult RunAsAdministrator(const HandOver& handOver) {
    const ElevatedRun run = RunSelfAsAdministrator(HandOverArguments(AsElevatedRunGetsIt(handOver)));
    const bool install = handOver.action == HandedOverAction::Install;
    switch (run.start) {
        case ElevatedStart::Ended: {
            const ElevatedEnd end = JudgeElevatedEnd(
                run.exitCode, ReadFolderAfterElevatedRun(ActionsDisk(), handOver.action, handOver.folder,
                                                         LauncherThisBuildWrites()));
            if (end == ElevatedEnd::Done) return AdministratorResult::Done;
            if (end != ElevatedEnd::Told) TellEnd(handOver.action, end);
            return AdministratorResult::Told;
        }
        case ElevatedStart::Cancelled:
            ShowMessageBox(install ? administrator_text::kCancelledInstall : administrator_text::kCancelledUninstall,
                           kBoxInformationOk, administrator_text::kTitle);
            return AdministratorResult::Told;
        case ElevatedStart::NotStarted: break;
    }
    ShowMessageBox(install ? administrator_text::kNotStartedInstall : administrator_text::kNotStartedUninstall,
                   kBoxWarningOk, administrator_text::kTitle);
    return AdministratorResult::Told;
}
