#pragma once
// After an install, in the player's own run (never the elevated one, whose profile may be
// another user's): old copies of the patch's files in the player's VirtualStore, which a
// game without a manifest reads instead, are shown, and moved to the Recycle Bin once the
// player agrees. Nothing else there is touched: games keep their saves there.
#include "platform/text.h"

void OfferToRecycleVirtualStoreCopies(const Text& gameFolder);
