#include "actions/open_folder.h"

#include "actions/administrator.h"
#include "actions/player_messages.h"
#include "platform/elevation.h"
#include "platform/framework.h"

void TellNotOpened(const Problem& problem) {
    switch (problem.cause) {
        case Cause::None: break;
        case Cause::Busy: ShowMessageBox(busy_text::kText, kBoxWarningOk, busy_text::kTitle); break;
        case Cause::NewerInstaller: ShowMessageBox(newer_text::kText, kBoxWarningOk, newer_text::kTitle); break;
        case Cause::InterruptedDenied:
            // A run with administrator rights already cannot ask for them.
            ShowMessageBox(recovery_text::kDeniedBefore + problem.path +
                               (IsHandedOverRun() || IsElevated() ? recovery_text::kDeniedEvenAsAdministratorAfter
                                                                  : recovery_text::kDeniedAfter),
                           kBoxWarningOk, recovery_text::kTitle);
            break;
        default:
            ShowMessageBox(problem.path.empty()
                               ? Text(recovery_text::kNotRecovered)
                               : recovery_text::kHeldBefore + problem.path + recovery_text::kHeldAfter,
                           kBoxWarningOk, recovery_text::kTitle);
            break;
    }
}
