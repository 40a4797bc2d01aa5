#pragma once
// Both actions first finish what an install or uninstall cut short (the installer closed
// by force, the power gone) left in the game folder, unless a newer installer has worked
// on it.
#include "platform/text.h"

// True when nothing is left to finish; false, after telling the player, when the folder
// could not be put back yet (a file is in use), or is a newer installer's to handle,
// and the action must stop.
[[nodiscard]] bool FinishInterruptedTransaction(const Text& gameFolder);
