// The disk the actions use. Alone in its library (actions_disk): a test program links a
// stand-in first (tests/payload/disk_for_actions.h), and this object is then never taken.
#include "actions/disk.h"

StagingDisk& ActionsDisk() { return RealDisk(); }
