#pragma once
// One install as the installer does it, staged and then committed or undone, on the
// real disk; and a game folder and patch archive to run it on.
#include <cstdint>
#include <string>
#include <vector>

#include "payload/install/install_transaction.h"
#include "tests/payload/folder_snapshot.h"
#include "payload/zip/zip_builder.h"

struct StagedRun {
    std::int32_t result = 0;
    std::vector<std::int32_t> events;
    bool launcherStaged = false;
    bool committed = false;
    bool restored = false;  // after a failure: the undo finished
    InstallFailure failure = InstallFailure::None;  // why the walk or the commit did not complete
};

inline const std::string kLauncherBytes = "MZ translated launcher";

// rollback_victim.exe, the install or uninstall that is killed on purpose, beside this program.
Text VictimPath();

// Stops before the commit at the first failure, as the install action does.
StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk = Win32StagingDisk());
StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk, FileSystem& fs);

// The folder (unless it exists) with tovela.exe, data.xp3, a read-only patch.xp3 and
// data\readme.txt (hidden), all with old times.
void MakeGame(const Text& folder);
// Over patch.xp3 and data\readme.txt, into a new folder data\scenario, and new files.
std::vector<ZipEntry> PatchMembers();

// How an installed game folder differs from its twin that the plain walk wrote (and
// the launcher beside it), the installers' own entries apart. Folders and the launcher
// carry the time of writing in both.
std::string DifferencesFromPlain(const Text& plain, const Text& game);
// Takes the installer's own entries (its record and the originals it keeps) out of a
// snapshot of a game folder, and returns them.
FolderSnapshot TakeOwn(FolderSnapshot& snapshot);
