#pragma once
// A StagingDisk that hands every call to the real one; tests override the calls they want
// to fail or to end the process at.
#include "payload/install/disk_layer.h"

// The real disk with the retries, which pass time by sleeping (rollback_support.cpp).
StagingDisk& RetryingRealDisk();

class ForwardingDisk : public DiskLayer {
public:
    ForwardingDisk() : ForwardingDisk(RetryingRealDisk()) {}
    explicit ForwardingDisk(StagingDisk& real) : DiskLayer(real), real_(real) {}

protected:
    StagingDisk& real_;
};
