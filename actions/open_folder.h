#pragma once
// Both actions first open the game folder's work (payload/install/game_folder_work.h):
// the claim, a newer installer's files, and what an interrupted run left.
#include "payload/install/game_folder_work.h"

// What the player is told when the folder did not open (GameFolderWork::Open): another
// installer works on it, a newer installer's files are there, or what an interrupted run
// left could not be finished yet. Nothing was changed then.
void TellNotOpened(const Problem& problem);
