#pragma once
// Creating a folder with all its missing parents.
#include <set>

#include "payload/extract/file_system.h"

// Every backslash of a copy of `path` (with one added unless it ends in one) closes one
// level; the levels below the deepest one that exists are created, outermost first. Only
// backslashes separate levels. Levels created before a failure stay.
[[nodiscard]] bool CreateFolderChain(FileSystem& fs, const Text& path);

// Makes the folders of a file member's output path that do not exist yet, outermost
// first, from the first level below `target` on: an archive need not list the folders
// of its files. Each level must resolve inside `targetFull` (the target's full path),
// else nothing more is made and the result is false. `known` holds the folders already
// found or made, so that a walk looks at each folder once.
bool CreateMemberFolders(FileSystem& fs, const Text& target, const Text& targetFull, const Text& outputPath,
                         std::set<Text>& known);
