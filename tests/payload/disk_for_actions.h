#pragma once
// For the tests through the dialog: the disk the install and uninstall actions use in
// place of the real one, for as long as this lives. It must not be a layer over
// ActionsDisk() itself: take Win32StagingDiskWithoutRetries(). Linking this
// (disk_for_actions.cpp) replaces the program's ActionsDisk() (actions/disk.h) in the
// test program.
#include "payload/install/staging_disk.h"

class DiskForActions {
public:
    explicit DiskForActions(StagingDisk* disk);
    ~DiskForActions();
    DiskForActions(const DiskForActions&) = delete;
    DiskForActions& operator=(const DiskForActions&) = delete;
};
