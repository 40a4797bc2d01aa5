#pragma once
// Creating a folder with all its missing parents.
#include <set>

#include "payload/extract/file_system.h"

// Walks a copy of `path` (with a backslash added unless it ends in one) character by
// character; every backslash closes one level, created when nothing of that name
// exists. Only backslashes separate levels. Levels created before a failure stay.
[[nodiscard]] bool CreateFolderChain(FileSystem& fs, const Text& path);

// Makes the folders of a file member's output path that do not exist yet, outermost
// first, from the first level below `target` on: an archive need not list the folders
// of its files. Each level must resolve inside `targetFull` (the target's full path),
// else nothing more is made and the result is false. `known` holds the folders already
// found or made, so that a walk looks at each folder once.
bool CreateMemberFolders(FileSystem& fs, const Text& target, const Text& targetFull, const Text& outputPath,
                         std::set<Text>& known);
