#include "actions/administrator.h"

#include "actions/player_messages.h"
#include "platform/elevation.h"
#include "platform/framework.h"

namespace {
bool g_handedOver = false;

// Only a plain run hands its work over, and only once.
bool MayHandOver() { return !g_handedOver && !IsElevated(); }
}  // namespace

void MarkAsHandedOverRun() { g_handedOver = true; }
bool IsHandedOverRun() { return g_handedOver; }

bool AdministratorCouldWrite(GameFolderWork& work) { return MayHandOver() && work.RefusesNewFiles(); }

bool AdministratorCouldRecover(const Problem& opened) {
    return opened.cause == Cause::InterruptedDenied && MayHandOver();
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
    // An elevated run does not see this user's mapped drive letters.
    const HandOver forElevated{handOver.action, WithMappedDriveAsUnc(handOver.folder),
                               WithMappedDriveAsUnc(handOver.archive)};
    const ElevatedRun run = RunSelfAsAdministrator(HandOverArguments(forElevated));
    const bool install = handOver.action == HandedOverAction::Install;
    switch (run.start) {
        case ElevatedStart::Ended:
            return run.exitCode == static_cast<unsigned long>(elevated_exit::kDone) ? AdministratorResult::Done
                                                                                    : AdministratorResult::Told;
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
