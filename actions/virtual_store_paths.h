#pragma once
// Where Windows' file virtualization keeps a game folder's files: a program without a
// manifest, run as a limited user, that wrote into a protected folder (Program Files)
// wrote into the user's own %LOCALAPPDATA%\VirtualStore instead, at the folder's path
// without its drive. A game without a manifest reads those copies before the folder's
// own. Portable: no Windows calls.
#include <vector>

#include "platform/text.h"

// The folder in the VirtualStore that stands for `gameFolder` (a drive path, in any of its
// forms); "" for one no virtualization reaches (a share's).
[[nodiscard]] Text VirtualStoreFolderFor(const Text& virtualStore, const Text& gameFolder);

// Where copies of the patch's files (`members`, relative to the game folder) would be:
// one path each, in the order given; none when the folder has no VirtualStore folder.
[[nodiscard]] std::vector<Text> VirtualStorePathsOf(const Text& virtualStore, const Text& gameFolder,
                                                    const std::vector<Text>& members);
