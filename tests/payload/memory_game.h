#pragma once
// A game folder and its plain twin on the disk in memory, and the install and uninstall
// as the actions run them through the folder's owner: the transactions' native fixture.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "payload/install/game_folder_work.h"
#include "payload/install/memory_disk.h"
#include "tests/payload/patch_members.h"

using Tree = std::map<Text, MemoryDisk::Entry>;

struct MemoryGame {
    MemoryDisk disk;
    const Text game = L"C:\\games\\游戏";
    const Text plain = L"C:\\games\\plain";
    const Text archive = L"C:\\setup\\database.bin";

    // Both folders with tovela.exe, data.xp3, a read-only patch.xp3 and data\readme.txt
    // (hidden), all with old times; the archive of `members`.
    explicit MemoryGame(const std::vector<ZipEntry>& members = PatchMembers());
    void WriteArchive(const std::vector<ZipEntry>& members);
    // The plain walk into the twin, and the launcher beside it: what a committed install
    // leaves, but for the installer's own files.
    WalkResult ExtractPlain();
    [[nodiscard]] Tree GameTree() const { return disk.Tree(game); }
};

void MakeGame(MemoryDisk& disk, const Text& folder);

struct InstallRun {
    Problem opened;
    Problem problem;  // what stopped the install, after it was undone
    WalkResult walk = WalkResult::Failed;
    std::vector<std::int32_t> events;
    bool committed = false;
};
// Opens the folder, installs the archive and the launcher, and commits; at the first
// problem, undoes it all, as the action does.
InstallRun InstallOnce(MemoryDisk& disk, const Text& game, const Text& archive, const Text& launcherName = L"tovela_chs.exe");
// The same with the owner's calls through `through` (a layer over the disk, as the retries).
InstallRun InstallThrough(MemoryDisk& disk, StagingDisk& through, const Text& game, const Text& archive);

struct UninstallRun {
    Problem opened;
    Problem problem;
    UninstallKept kept;
};
inline const Text kOriginalMark = L" (original)";
// Opens the folder and removes what the installs recorded and the patch and launcher.
UninstallRun UninstallOnce(MemoryDisk& disk, const Text& game);

// What the next run's owner finds and does when it opens the folder.
Problem OpenAgain(MemoryDisk& disk, const Text& game);

// Empty when equal; one line per difference otherwise.
std::string Differences(const Tree& want, const Tree& got);
// How an installed game folder differs from its twin that the plain walk wrote, the
// installer's own entries apart; folders and the launcher carry the time of writing.
std::string DifferencesFromPlain(const MemoryGame& game);
// Takes the installer's own entries (its record and the originals it keeps, on other drives
// too) out of a tree.
Tree TakeOwn(Tree& tree);

// A problem as a failed expectation shows it: its cause's number and its path.
void PrintTo(const Problem& problem, std::ostream* out);
