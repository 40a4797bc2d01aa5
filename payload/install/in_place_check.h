#pragma once
// Security software often takes a new, unsigned program file (the launcher most of all)
// just after it appears. A file the player will start is therefore checked where it went,
// as the start would open it: before the install is called complete, and again before a
// shortcut to it is made.
#include "payload/install/problem.h"
#include "payload/install/staging_disk.h"

// True when the file opens for reading and has the size it was written with.
[[nodiscard]] bool StillInPlace(StagingDisk& disk, const FileToCheck& file);
