#pragma once
// A StagingDisk that hands every call to the real one; tests override the calls they want
// to fail or to end the process at.
#include "payload/install/disk_layer.h"

class ForwardingDisk : public DiskLayer {
public:
    ForwardingDisk() : ForwardingDisk(Win32StagingDisk()) {}
    explicit ForwardingDisk(StagingDisk& real) : DiskLayer(real), real_(real) {}

protected:
    StagingDisk& real_;
};
