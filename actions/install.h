#pragma once
#include "actions/dialog_units.h"
#include "platform/text.h"

// Checks the folder, asks for the terms, unpacks the patch, writes the launcher, puts the
// shortcut on the desktop and closes the dialog; tells the player what failed otherwise.
// When the folder needs an administrator, the player agreeing, an elevated run does the
// work from the extraction on, and this run the shortcut.
void InstallPatch(const DialogUnits& dialog);

// In the elevated run: the install into `installDir` from the extraction on, the terms
// already accepted, with its progress and any failure shown in the dialog; then the dialog
// closes, and the exit code says how it ended (actions/hand_over.h). The archive is
// programTexts.archivePath.
void InstallHandedOver(const DialogUnits& dialog, const Text& installDir);

// How long the install waits, its label shown and the dialog answering, before it unpacks:
// 3000 ms, as the player is used to. The in-process tests shorten it.
inline constexpr int kPauseBeforeExtraction = 3000;
extern int pauseBeforeExtraction;
