#include "actions/administrator.h"

#include <zlib.h>

#include "actions/elevated_outcome.h"
#include "actions/game_folder.h"
#include "actions/player_messages.h"
#include "app/program_texts.h"
#include "payload/launcher/launcher_payload.h"
#include "platform/elevation.h"
#include "platform/file_services.h"
#include "platform/framework.h"

namespace {
bool g_handedOver = false;
// Made and gone at once; the ~tvc~ prefix keeps it apart from any file of the game's.
constexpr wchar_t kProbeFile[] = L"\\~tvc~write-probe";

// An elevated run does not see this user's mapped or subst drive letters.
HandOver AsElevatedRunGetsIt(const HandOver& handOver) {
    return {handOver.action, PathForElevatedRun(handOver.folder), PathForElevatedRun(handOver.archive)};
}

bool FolderRefusesNewFile(const Text& folder) { return NewFileRefusedWithAccessDenied(InGameFolder(folder, kProbeFile)); }

enum class Refusal { Usual, EvenAsAdministrator, NetworkFolder };

Refusal RefusalOf(const Text& folder) {
    if (!FolderRefusesNewFile(folder)) return Refusal::Usual;
    if (g_handedOver || IsElevated()) return Refusal::EvenAsAdministrator;
    if (!ElevationCanHelp(folder)) return Refusal::NetworkFolder;
    return Refusal::Usual;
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
}  // namespace

void MarkAsHandedOverRun() { g_handedOver = true; }
bool IsHandedOverRun() { return g_handedOver; }

bool AdministratorCouldWrite(const Text& folder) {
    if (g_handedOver || IsElevated() || !ElevationCanHelp(folder)) return false;
    if (!HandOverCarries(PathForElevatedRun(OwnProgramPath()),
                         AsElevatedRunGetsIt({HandedOverAction::Install, folder, programTexts.archivePath})))
        return false;
    return FolderRefusesNewFile(folder);
}

Text InstallRefusal(const Text& folder, const Text& usual) {
    switch (RefusalOf(folder)) {
        case Refusal::EvenAsAdministrator: return administrator_text::kRefusedEvenAsAdministrator;
        case Refusal::NetworkFolder: return administrator_text::kNetworkFolderRefused;
        case Refusal::Usual: break;
    }
    return usual;
}

Text UninstallRefusalAdvice(const Text& folder, const Text& usual) {
    switch (RefusalOf(folder)) {
        case Refusal::EvenAsAdministrator: return administrator_text::kRemovalRefusedEvenAsAdministrator;
        case Refusal::NetworkFolder: return administrator_text::kNetworkRemovalRefused;
        case Refusal::Usual: break;
    }
    return usual;
}

bool PlayerAgreesToAdministrator(HandedOverAction action) {
    const bool install = action == HandedOverAction::Install;
    return ShowMessageBox(install ? administrator_text::kAskInstall : administrator_text::kAskUninstall,
                          kBoxWarningYesNo, administrator_text::kTitle) == MessageBoxResult::Yes;
}

AdministratorResult RunAsAdministrator(const HandOver& handOver) {
    const ElevatedRun run = RunSelfAsAdministrator(HandOverArguments(AsElevatedRunGetsIt(handOver)));
    const bool install = handOver.action == HandedOverAction::Install;
    switch (run.start) {
        case ElevatedStart::Ended: {
            const ElevatedEnd end = JudgeElevatedEnd(
                run.exitCode, ReadFolderAfterElevatedRun(Win32StagingDisk(), handOver.action, handOver.folder,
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
