#pragma once
// How an elevated run ended, as the first run tells it: done only when its exit code says
// so and the game folder shows it too; never from the exit code alone, which a crash, a
// kill or a run that never read its hand-over gives as well.
#include <cstdint>

#include "actions/hand_over.h"
#include "payload/install/game_folder_work.h"

// What the game folder holds once the elevated run is gone.
struct FolderAfterElevatedRun {
    bool journalLeft = false;  // an install or uninstall was cut short there
    // Install: the record lists the launcher as this build writes it. Uninstall: neither a
    // record that lists the launcher nor the launcher is left.
    bool showsTheWork = false;
};

// The launcher as this build writes it, which a done install records.
struct WrittenLauncher {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

[[nodiscard]] FolderAfterElevatedRun ReadFolderAfterElevatedRun(StagingDisk& disk, HandedOverAction action,
                                                                const Text& folder, const WrittenLauncher& launcher);

enum class ElevatedEnd {
    Done,        // the work is done
    Told,        // not done, and the elevated run told the player why
    Unfinished,  // not done, nobody said so, and the folder holds what was cut short
    NothingLeft, // not done, nobody said so, and nothing cut short is left in the folder
};
[[nodiscard]] ElevatedEnd JudgeElevatedEnd(unsigned long exitCode, const FolderAfterElevatedRun& folder);
