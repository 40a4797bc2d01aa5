#pragma once
// Both actions claim the game folder before anything looks into it.
#include "payload/install/folder_claim.h"

// True when the action holds the folder; false, after telling the player that another
// installer is working on it, when the action must stop and change nothing.
[[nodiscard]] bool HeldOrToldBusy(const FolderClaim& claim);
