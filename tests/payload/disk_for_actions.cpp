#include "tests/payload/disk_for_actions.h"

#include "actions/disk.h"

namespace {
StagingDisk* g_diskForActions = nullptr;
}  // namespace

// In place of actions/disk_in_use.cpp's, in every test program.
StagingDisk& ActionsDisk() {
    if (g_diskForActions) return *g_diskForActions;
    return RealDisk();
}

DiskForActions::DiskForActions(StagingDisk* disk) { g_diskForActions = disk; }
DiskForActions::~DiskForActions() { g_diskForActions = nullptr; }
