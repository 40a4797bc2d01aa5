#include "tests/payload/disk_for_actions.h"

namespace {
StagingDisk* g_diskForActions = nullptr;
}  // namespace

// In place of payload/install/staging_disk_in_use.cpp's, in every test program.
StagingDisk& Win32StagingDisk() {
    if (g_diskForActions) return *g_diskForActions;
    return RetryingWin32StagingDisk();
}

DiskForActions::DiskForActions(StagingDisk* disk) { g_diskForActions = disk; }
DiskForActions::~DiskForActions() { g_diskForActions = nullptr; }
