#pragma once
// The disk the actions work on, made here and nowhere else: Windows' own, with the
// retries, whose pause keeps the program's windows answering (the payload knows nothing
// of windows); and the owner of one action's work on a game folder, on that disk.
#include <memory>

#include "payload/install/game_folder_work.h"
#include "payload/install/win32_disk.h"

// The real disk with the retries.
[[nodiscard]] StagingDisk& RealDisk();
// The disk the actions use: RealDisk(), unless a test program links a stand-in
// (tests/payload/disk_for_actions.h). In a library of its own (actions_disk), after the
// actions', so that the release exe carries no way to swap it.
[[nodiscard]] StagingDisk& ActionsDisk();

// One action's work on a game folder, on the actions' disk.
class FolderOnDisk {
public:
    explicit FolderOnDisk(const Text& folder) : files_(NewWin32Files()), work_(folder, *files_, ActionsDisk()) {}
    [[nodiscard]] GameFolderWork& operator*() { return work_; }
    [[nodiscard]] GameFolderWork* operator->() { return &work_; }

private:
    std::unique_ptr<FileSystem> files_;
    GameFolderWork work_;
};
