#include "actions/open_folder.h"

#include "actions/administrator.h"
#include "actions/player_messages.h"
#include "platform/elevation.h"
#include "platform/framework.h"

Text NotOpenedText(const Problem& problem) {
    switch (problem.cause) {
        case Cause::Busy: return busy_text::kText;
        case Cause::NewerInstaller: return newer_text::kText;
        case Cause::InterruptedDenied:
            // A run with administrator rights already cannot ask for them.
            return recovery_text::kDeniedBefore + problem.path +
                   (IsHandedOverRun() || IsElevated() ? recovery_text::kDeniedEvenAsAdministratorAfter
                                                      : recovery_text::kDeniedAfter);
        default: break;
    }
    if (problem.path.empty()) return recovery_text::kNotRecovered;
    return recovery_text::kHeldBefore + problem.path + recovery_text::kHeldAfter;
}

void TellNotOpened(const Problem& problem) {
    const Text text = NotOpenedText(problem);
    switch (problem.cause) {
        case Cause::None: return;
        case Cause::Busy: ShowMessageBox(text, kBoxWarningOk, busy_text::kTitle); return;
        case Cause::NewerInstaller: ShowMessageBox(text, kBoxWarningOk, newer_text::kTitle); return;
        default: ShowMessageBox(text, kBoxWarningOk, recovery_text::kTitle); return;
    }
}
