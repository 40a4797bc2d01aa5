#pragma once
// Both actions first open the game folder's work (payload/install/game_folder_work.h):
// the claim, a newer installer's files, and what an interrupted run left.
#include "payload/install/game_folder_work.h"

// True when the action may go on; false, after telling the player, when another
// installer works on the folder, a newer installer's files are there, or what an
// interrupted run left could not be finished yet. Nothing was changed then.
[[nodiscard]] bool OpenedOrTold(GameFolderWork& work);
// What the player is told when the folder did not open, in a box of its own.
void TellNotOpened(const Problem& problem);
// The words alone: another installer at work, a newer installer's files, or what an
// interrupted run left, naming the file that keeps it.
[[nodiscard]] Text NotOpenedText(const Problem& problem);
