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

// What an interrupted run left could not be finished or undone because the disk refuses
// this run (InterruptedDenied, as Program Files refuses a limited token), and an
// administrator's run could: this run is neither elevated nor the elevated run.
[[nodiscard]] bool AdministratorCouldRecover(const Problem& opened);

// The Yes/No box; true on Yes.
[[nodiscard]] bool PlayerAgreesToAdministrator(HandedOverAction action);
// The same for the recovery first, naming the file that refused this run.
[[nodiscard]] bool PlayerAgreesToRecoverAsAdministrator(HandedOverAction action, const Text& refused);

enum class AdministratorResult { Done, Told };
// Starts the elevated run for the action and waits for it. Done when it did the work; Told
// when it did not and the player has been told why (by it, or here when UAC was cancelled
// or the run could not start).
[[nodiscard]] AdministratorResult RunAsAdministrator(const HandOver& handOver);
