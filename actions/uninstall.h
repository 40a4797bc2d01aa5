#pragma once
#include "actions/dialog_units.h"

// Removes patch.xp3 and the launcher from the folder in the box, after confirmation.
void UninstallPatch(const DialogUnits& dialog);
