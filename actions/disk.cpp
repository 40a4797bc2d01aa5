#include "actions/disk.h"

#include "platform/framework.h"

namespace {
// The disk is used from the dialog's thread: its windows answer while the retries wait.
class AnsweringPause final : public RetryClock {
public:
    void Wait(std::uint32_t milliseconds) noexcept override { DelayWithEvents(static_cast<int>(milliseconds)); }
    void Between() noexcept override { KeepWindowsAnswering(); }
};
}  // namespace

StagingDisk& RealDisk() {
    static AnsweringPause pause;
    static const std::unique_ptr<StagingDisk> disk = Win32StagingDiskWithRetries(pause);
    return *disk;
}
