// The disk the program's transactions use. Alone in its library (payload_install_disk):
// a test program links a stand-in first (tests/payload/disk_for_actions.h), and this
// object is then never taken, so the release exe carries no way to swap the disk.
#include "payload/install/staging_disk.h"

StagingDisk& Win32StagingDisk() { return RetryingWin32StagingDisk(); }
