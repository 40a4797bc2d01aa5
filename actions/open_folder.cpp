/*
 * Opens the game folder's work and turns a failure into a warning box whose text and title follow
 * the problem's cause. A caller that has to weigh the Problem first can open the work itself and
 * pass the result to TellNotOpened.
 */
#include "actions/open_folder.h"

#include "actions/player_messages.h"
#include "platform/framework.h"

bool OpenedOrTold(GameFolderWork& work) {
    const Problem problem = work.Open();
    if (!problem) return true;
    TellNotOpened(problem);
    return false;
}

Text NotOpenedText(const Problem& problem) {
    switch (problem.cause) {
        case Cause::Busy: return busy_text::kText;
        case Cause::NewerInstaller: return newer_text::kText;
        case Cause::InterruptedDenied: return recovery_text::kDeniedBefore + problem.path + recovery_text::kDeniedAfter;
        default: break;
    }
    // Causes without a case of their own end here; with no path, the sentence naming a file would
    // have a gap.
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
