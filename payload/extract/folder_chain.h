#pragma once
// Creating a folder with all its missing parents.
#include "payload/extract/file_system.h"

// Walks a copy of `path` (with a backslash added unless it ends in one) character by
// character; every backslash closes one level, created when nothing of that name
// exists. Only backslashes separate levels. Levels created before a failure stay.
bool CreateFolderChain(FileSystem& fs, const Text& path);

// For an output path relative to the current directory (and without "..\"), the
// missing folders of its folder part, each at the current directory joined with it.
// Failures are left for the file's creation to report.
void CreateRelativeFolders(FileSystem& fs, const Text& outputPath, const Text& currentDirectory);
