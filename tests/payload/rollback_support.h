#pragma once
// One install as the installer does it, staged and then committed or undone, on the
// real disk; and a game folder and patch archive to run it on.
#include <cstdint>
#include <string>
#include <vector>

#include "payload/install/game_folder_work.h"
#include "payload/install/recovery.h"
#include "payload/install/win32_disk.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/patch_members.h"
#include "payload/zip/zip_builder.h"
#include "tests/support/temp_folder.h"

// The real disk with the retries, which pass time by sleeping.
StagingDisk& RetryingRealDisk();

struct StagedRun {
    std::int32_t result = 0;
    std::vector<std::int32_t> events;
    bool launcherStaged = false;
    bool committed = false;
    bool restored = false;  // after a failure: the undo finished
    Cause failure = Cause::None;  // why the walk or the commit did not complete
    Text path;                    // what the failure names
};

// The small file system (a tmpfs of 1 MiB, another volume than the rest) that the test
// driver mounts under the build folder and names, as a Linux path, in TOVELA_SMALL_DISK;
// "" when none is mounted (mounting needs root).
Text SmallDiskRoot();

// rollback_victim.exe, the install or uninstall that is killed on purpose, beside this program.
Text VictimPath();
// Runs the victim, which installs `archive` into `game` the way `mode` says and is killed
// there (tests/payload/rollback_victim.cpp), and waits for it: its exit code, 9 when it
// was killed as it was to be; 0 when it could not be started or did not end.
unsigned long RunVictim(const Text& mode, const Text& archive, const Text& game);

// Through the folder's owner, as the install action does: stops before the commit at the
// first failure, and undoes it.
StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk = RetryingRealDisk());
StagedRun InstallStaged(const Text& archive, const Text& folder, StagingDisk& disk, FileSystem& fs);

// What the recovery did on the folder, as the next run's owner does it first. A problem
// other than a newer installer's journal fails the test.
Recovery Recover(const Text& folder, StagingDisk& disk = RetryingRealDisk());

// The patch archive of `members` in `at`, as database.bin or under `name`.
Text WriteArchive(const TempFolder& at, const std::vector<ZipEntry>& members, const wchar_t* name = L"database.bin");

// The folder (unless it exists) with tovela.exe, data.xp3, a read-only patch.xp3 and
// data\readme.txt (hidden), all with old times.
void MakeGame(const Text& folder);

// A game folder and its plain twin, made alike, with the patch archive beside them: the
// fixture of the rollback, retry, uninstall and security tests.
struct GameAndTwin {
    explicit GameAndTwin(const wchar_t* name = L"rollback", const std::vector<ZipEntry>& members = PatchMembers(),
                         const wchar_t* gameName = L"game");
    TempFolder work;
    const Text archive;
    const Text plain;
    const Text game;
    FolderSnapshot before;  // the game folder as made
    // How the game folder differs from how it was made: "" when it is as before.
    [[nodiscard]] std::string ChangedSinceMade() const;
};

// How an installed game folder differs from its twin that the plain walk wrote (and
// the launcher beside it), the installers' own entries apart. Folders and the launcher
// carry the time of writing in both.
std::string DifferencesFromPlain(const Text& plain, const Text& game);
// Takes the installer's own entries (its record and the originals it keeps, on other
// drives too) out of a snapshot of a game folder, and returns them.
FolderSnapshot TakeOwn(FolderSnapshot& snapshot);
