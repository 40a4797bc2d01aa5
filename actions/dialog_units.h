#pragma once
// The units of the install dialog that the install and uninstall actions work with.
#include "platform/window_table.h"

struct DialogUnits {
    WindowId dialog;
    UnitRef pathBox;          // the game folder, as typed or browsed
    UnitRef statusLabel;
    UnitRef installButton;
    UnitRef uninstallButton;
    UnitRef browseButton;
    UnitRef zip;              // the ZIP component that unpacks the archive
};
