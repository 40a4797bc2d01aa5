/*
 * Relies on a real open, so a file merely being listed is not enough.
 */
#include "payload/install/in_place_check.h"

bool StillInPlace(StagingDisk& disk, const FileToCheck& file) {
    const OpenedFile opened = disk.OpenToRead(file.path);
    return opened.error == DiskError::None && opened.size == file.size;
}
