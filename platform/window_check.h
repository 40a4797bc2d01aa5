#pragma once
// Checks a window table once, before the first window is built from it.
#include "platform/text.h"
#include "platform/window_table.h"

// Returns "" when the table is sound, else what is wrong with it.
[[nodiscard]] Text CheckWindowDef(const WindowDef& window);
