#pragma once
#include "actions/dialog_units.h"
#include "platform/text.h"

// After confirmation, gives the folder in the box back as it was before the patch: what
// the installs recorded goes (unless the player changed it since), the game files they
// replaced come back, and the desktop shortcut to its launcher goes. A folder without a
// record loses patch.xp3 and the launcher only.
void UninstallPatch(const DialogUnits& dialog);

// In the elevated run: the uninstall of `folder` from the confirmation on, with any failure
// and what was kept shown; then the dialog closes, and the exit code says how it ended
// (actions/hand_over.h).
void UninstallHandedOver(const DialogUnits& dialog, const Text& folder);
