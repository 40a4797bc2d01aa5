#pragma once
// Antivirus programs, search indexers and sync clients open every new file for a moment
// after it appears, without delete sharing. Meanwhile Windows refuses to rename or remove
// it, or to rename a folder that holds it: "in use", or "access denied". The install's own
// files are all such new files, so the renames and removals of the install, its undo, the
// uninstall and recovery all go through this layer, which tries again for a few seconds,
// waiting longer each time (install/retry_policy.h), before it hands a refusal on; then
// it is the one Windows gave. Many files at once go side by side (install/side_by_side.h).
#include <cstdint>

#include "payload/install/disk_layer.h"

class RetryingDisk final : public DiskLayer {
public:
    RetryingDisk(StagingDisk& inner, RetryClock& clock) : DiskLayer(inner), clock_(clock) {}

    [[nodiscard]] DiskError Rename(const Text& from, const Text& to) override;
    [[nodiscard]] bool RemoveFile(const Text& path) override;
    // Two at a time, on threads of their own (under Wine two side by side take little more
    // than half as long, and more take longer); what stays is tried again one by one.
    [[nodiscard]] bool RemoveFiles(const std::vector<Text>& paths) override;
    [[nodiscard]] bool RemoveFolder(const Text& path) override;
    [[nodiscard]] DiskError CheckReplaceable(const Text& path) override;
    [[nodiscard]] DiskError FlushFile(const Text& path) override;
    // Several files at once, each on a thread of a small pool, while the calling thread
    // keeps to its clock: a flush waits for the disk, and a big file takes long.
    [[nodiscard]] DiskError FlushFiles(const std::vector<Text>& paths) override;

    // The rest keep to the clock only, or pass straight on.
    [[nodiscard]] bool IsFile(const Text& path) override;
    [[nodiscard]] bool IsFolder(const Text& path) override;
    [[nodiscard]] std::vector<Text> List(const Text& folder) override;
    [[nodiscard]] std::vector<ListedEntry> ListEntries(const Text& folder) override;
    [[nodiscard]] bool CreateFolder(const Text& path) override;
    [[nodiscard]] std::optional<FileState> StateOf(const Text& path) override;
    [[nodiscard]] std::optional<std::uint32_t> Crc32Of(const Text& path) override;
    // Several files at once, as FlushFiles: reading a second install's earlier files is
    // most of what it costs beyond the first.
    [[nodiscard]] std::vector<std::optional<std::uint32_t>> Crc32OfEach(const std::vector<Text>& paths) override;

private:
    // The clock's wait, as the retry policy takes it.
    [[nodiscard]] auto Waiting() {
        return [this](std::uint32_t milliseconds) { clock_.Wait(milliseconds); };
    }
    // Whether a file somewhere inside the folder is held so that it could not be moved:
    // what a refused rename of the folder really met.
    [[nodiscard]] bool HoldsFileInUse(const Text& folder);
    // One call of the inner disk on a path, kept to the clock.
    template <typename Result>
    [[nodiscard]] Result Asked(Result (StagingDisk::*call)(const Text&), const Text& path) {
        clock_.Between();
        return (inner_.*call)(path);
    }

    RetryClock& clock_;
};
