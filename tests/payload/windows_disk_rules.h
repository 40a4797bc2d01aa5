#pragma once
// What Windows refuses beneath the install and Wine does not, modelled over the real disk
// (without the installer's retries, which the tests put on top); and clocks for the
// retries, one that really waits and one that only counts.
#include <cstdint>
#include <functional>
#include <vector>

#include "payload/install/retrying_disk.h"
#include "tests/payload/forwarding_disk.h"

// Windows refuses to rename a folder with "access denied" while a file somewhere inside
// it is open without delete sharing (an antivirus reading it); Wine renames it anyway.
class FolderRenameRule : public ForwardingDisk {
public:
    FolderRenameRule() : ForwardingDisk(Win32StagingDiskWithoutRetries()) {}
    DiskError Rename(const Text& from, const Text& to) override;

private:
    bool HoldsFileInUse(const Text& folder);
};

// Refuses renames with "access denied" as Windows does while a scanner holds the file:
// those that `refused` picks (all when empty), for their first `times` tries.
class DeniedRenames final : public ForwardingDisk {
public:
    DeniedRenames(int times, std::function<bool(const Text& from, const Text& to)> refused = {})
        : ForwardingDisk(Win32StagingDiskWithoutRetries()), times_(times), refused_(std::move(refused)) {}
    DiskError Rename(const Text& from, const Text& to) override {
        if ((!refused_ || refused_(from, to)) && denied_ < times_) {
            ++denied_;
            return DiskError::AccessDenied;
        }
        return real_.Rename(from, to);
    }

private:
    int times_;
    int denied_ = 0;
    std::function<bool(const Text&, const Text&)> refused_;
};

class SleepingClock final : public RetryClock {
public:
    void Wait(std::uint32_t milliseconds) noexcept override;
};

class CountingClock final : public RetryClock {
public:
    void Wait(std::uint32_t milliseconds) noexcept override { waits.push_back(milliseconds); }
    std::vector<std::uint32_t> waits;
};
