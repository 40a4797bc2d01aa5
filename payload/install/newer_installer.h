#pragma once
// Whether a newer installer has worked on a game folder: its journal or its install
// record is in a format this build does not know (install/format_lines.h). This build
// then touches nothing in that folder, and the player is sent to the newer one.
#include "payload/install/staging_disk.h"

[[nodiscard]] bool LeftByNewerInstaller(const Text& gameFolder, StagingDisk& disk = Win32StagingDisk());
