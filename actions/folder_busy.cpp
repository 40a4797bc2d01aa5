/*
 * Turns a claim already tried into a go-ahead or a box, without retrying.
 */
#include "actions/folder_busy.h"

#include "actions/player_messages.h"
#include "platform/framework.h"

bool HeldOrToldBusy(const FolderClaim& claim) {
    if (claim.held()) return true;
    ShowMessageBox(busy_text::kText, kBoxWarningOk, busy_text::kTitle);
    return false;
}
