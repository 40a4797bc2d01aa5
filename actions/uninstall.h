#pragma once
#include "actions/dialog_units.h"
#include "platform/text.h"

// Removes patch.xp3 and the launcher from the folder in the box, after confirmation.
void UninstallPatch(const DialogUnits& dialog);

// In the elevated run: the uninstall of `folder` from the confirmation on, with any failure
// and what was kept shown; then the dialog closes, and the exit code says how it ended
// (actions/hand_over.h).
void UninstallHandedOver(const DialogUnits& dialog, const Text& folder);
