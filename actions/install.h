#pragma once
#include "actions/dialog_units.h"

// Checks the folder, asks for the terms, unpacks the patch, writes the launcher, puts the
// shortcut on the desktop and closes the dialog; tells the player what failed otherwise.
void InstallPatch(const DialogUnits& dialog);
