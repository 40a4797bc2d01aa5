#pragma once
#include "actions/dialog_units.h"

// After confirmation, gives the folder in the box back as it was before the patch: what
// the installs recorded goes (unless the player changed it since), the game files they
// replaced come back, and the desktop shortcut to its launcher goes. A folder without a
// record loses patch.xp3 and the launcher only.
void UninstallPatch(const DialogUnits& dialog);
