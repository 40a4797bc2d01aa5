#pragma once
// Removes a few files of the game folder all together or not at all: each is first moved
// aside under a reserved name by a rename, which read-only and hidden files allow like
// any other; only once every one has moved are they deleted. A file that cannot move
// (in use, not writable) puts the others back.
#include <vector>

#include "payload/install/staging_disk.h"

struct Removal {
    bool removed = false;
    Text blocker;                        // the file that stopped it
    DiskError error = DiskError::None;  // and why
};

// `files` are full paths inside `gameFolder`; ones that name nothing are left out.
[[nodiscard]] Removal RemoveTogether(const Text& gameFolder, const std::vector<Text>& files,
                                     StagingDisk& disk = Win32StagingDisk());
