#pragma once
// Going on as administrator when the game folder refuses a plain run (it lies under
// Program Files): offered once, in the plain run only, and only where an administrator's
// rights can help and the hand-over carries the folder exactly; the elevated run does the
// work and the plain run, on the player's own desktop, does the shortcut.
#include "actions/hand_over.h"
#include "payload/install/game_folder_work.h"
#include "platform/text.h"

// This run was started as administrator by another one, to do its work.
void MarkAsHandedOverRun();
[[nodiscard]] bool IsHandedOverRun();

// The game folder itself refuses a new file with access denied, and an administrator's run
// could do better: this run is neither elevated nor the elevated run, the folder is no
// network folder, and the hand-over carries it and database.bin exactly.
[[nodiscard]] bool AdministratorCouldWrite(GameFolderWork& work);

// What the player is told when the folder refuses a change and no administrator's run is
// offered: where the folder refuses a new file with access denied, that even administrator
// rights were refused (this run has them) or that they cannot help (a network folder);
// otherwise `usual`. For the uninstall, the part after the file it names.
[[nodiscard]] Text InstallRefusal(GameFolderWork& work, const Text& usual);
[[nodiscard]] Text UninstallRefusalAdvice(GameFolderWork& work, const Text& usual);
// What an interrupted run left could not be finished or undone because the disk refuses
// this run (InterruptedDenied, as Program Files refuses a limited token), and an
// administrator's run could: this run is neither elevated nor the elevated run, and the
// hand-over reaches the folder as for AdministratorCouldWrite.
[[nodiscard]] bool AdministratorCouldRecover(const GameFolderWork& work, const Problem& opened);

// The Yes/No box; true on Yes.
[[nodiscard]] bool PlayerAgreesToAdministrator(HandedOverAction action);
// The same for the recovery first, naming the file that refused this run.
[[nodiscard]] bool PlayerAgreesToRecoverAsAdministrator(HandedOverAction action, const Text& refused);

enum class AdministratorResult { Done, Told };
// Starts the elevated run for the action and waits for it. Done when it ended saying so
// and the game folder shows the work done; Told when not, and the player has been told
// (by it, or here: UAC cancelled, no start, or an end that said nothing, with what the
// folder holds now).
[[nodiscard]] AdministratorResult RunAsAdministrator(const HandOver& handOver);
