#pragma once
#include "actions/dialog_units.h"

// Checks the folder, asks for the terms, unpacks the patch, writes the launcher, puts the
// shortcut on the desktop and closes the dialog; tells the player what failed otherwise.
void InstallPatch(const DialogUnits& dialog);

// How long the install waits, its label shown and the dialog answering, before it unpacks:
// 3000 ms, as the player is used to. The in-process tests shorten it.
inline constexpr int kPauseBeforeExtraction = 3000;
extern int pauseBeforeExtraction;
