#pragma once
// Both actions first finish what an install cut short (the installer closed by force,
// the power gone) left in the game folder.
#include "platform/text.h"

// True when nothing is left to finish; false, after telling the player, when the folder
// could not be put back yet (a file is in use) and the action must stop.
[[nodiscard]] bool FinishInterruptedInstall(const Text& gameFolder);
