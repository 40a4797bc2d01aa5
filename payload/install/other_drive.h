#pragma once
// Players move large folders of a game to another drive and leave a link in their place
// (a junction, a symbolic link). A rename cannot cross volumes, so the install, which puts
// its files in place by renames from inside the game folder, and the uninstall, which
// moves them aside there, cannot work in such a folder: they say which folder it is before
// anything changes.
#include "payload/install/staging_disk.h"

// The folder at or above `folder` (inside the game folder, full) that lies on another
// volume than the game folder: the highest one below the game folder, which the player
// knows as the moved one. Empty when `folder` lies on the game folder's volume.
[[nodiscard]] Text FolderOnOtherDrive(StagingDisk& disk, const Text& gameFolder, const Text& folder);
