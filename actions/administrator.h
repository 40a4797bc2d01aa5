#pragma once
// Going on as administrator when the game folder refuses a plain run (it lies under
// Program Files): offered once, in the plain run only; the elevated run does the work and
// the plain run, on the player's own desktop, does the shortcut.
#include "actions/hand_over.h"
#include "payload/install/game_folder_work.h"
#include "platform/text.h"

// This run was started as administrator by another one, to do its work.
void MarkAsHandedOverRun();
[[nodiscard]] bool IsHandedOverRun();

// The game folder itself refuses a new file with access denied, and an administrator's run
// could do better: this run is neither elevated nor the elevated run.
[[nodiscard]] bool AdministratorCouldWrite(GameFolderWork& work);

// The Yes/No box; true on Yes.
[[nodiscard]] bool PlayerAgreesToAdministrator(HandedOverAction action);

enum class AdministratorResult { Done, Told };
// Starts the elevated run for the action and waits for it. Done when it did the work; Told
// when it did not and the player has been told why (by it, or here when UAC was cancelled
// or the run could not start).
[[nodiscard]] AdministratorResult RunAsAdministrator(const HandOver& handOver);
