#include "payload/install/retrying_disk.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "payload/install/retry_policy.h"
#include "payload/install/side_by_side.h"

namespace {
// Flushes side by side: the disk takes them together far faster than one after another.
constexpr std::size_t kFlushThreads = 8;
constexpr std::size_t kRemoveThreads = 2;

// Off the calling thread a retry only sleeps: the clock belongs to that thread.
void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
}  // namespace

DiskError RetryingDisk::Rename(const Text& from, const Text& to) {
    clock_.Between();
    const DiskError error = Retry(Waiting(), [&] { return inner_.Rename(from, to); }, MayPass);
    // Windows refuses a folder's rename with "access denied" while a file in it is held.
    if (error == DiskError::AccessDenied && inner_.IsFolder(from) && HoldsFileInUse(from)) return DiskError::InUse;
    return error;
}

bool RetryingDisk::RemoveFile(const Text& path) {
    clock_.Between();
    // A file that stays after its read-only attribute is gone is held by someone.
    return Retry(Waiting(), [&] { return inner_.RemoveFile(path); },
                 [&](bool removed) { return !removed && inner_.IsFile(path); });
}

bool RetryingDisk::RemoveFolder(const Text& path) {
    clock_.Between();
    // A folder with something in it stays: that is no refusal that passes.
    return Retry(Waiting(), [&] { return inner_.RemoveFolder(path); },
                 [&](bool removed) { return !removed && inner_.IsFolder(path) && inner_.List(path).empty(); });
}

DiskError RetryingDisk::CheckReplaceable(const Text& path) {
    clock_.Between();
    // A folder of that name stays one.
    return Retry(Waiting(), [&] { return inner_.CheckReplaceable(path); },
                 [&](DiskError error) { return MayPass(error) && !inner_.IsFolder(path); });
}

DiskError RetryingDisk::FlushFile(const Text& path) {
    clock_.Between();
    return Retry(Waiting(), [&] { return inner_.FlushFile(path); }, MayPass);
}

DiskError RetryingDisk::FlushFiles(const std::vector<Text>& paths) {
    std::mutex mutex;
    DiskError first = DiskError::None;
    const bool ran = SideBySide(
        paths.size(), kFlushThreads,
        [&](std::size_t i) {
            const DiskError error = Retry(Sleep, [&] { return inner_.FlushFile(paths[i]); }, MayPass);
            if (error == DiskError::None) return true;
            std::lock_guard lock(mutex);
            if (first == DiskError::None) first = error;
            return false;
        },
        [this] { clock_.Between(); });
    return !ran && first == DiskError::None ? DiskError::Other : first;
}

std::vector<std::optional<std::uint32_t>> RetryingDisk::Crc32OfEach(const std::vector<Text>& paths) {
    std::vector<std::optional<std::uint32_t>> crcs(paths.size());
    // One slot each, written by one thread only; what a call that threw did not reach is
    // read again here.
    std::vector<char> read(paths.size(), 0);
    static_cast<void>(SideBySide(
        paths.size(), kFlushThreads,
        [&](std::size_t i) {
            crcs[i] = inner_.Crc32Of(paths[i]);
            read[i] = 1;
            return true;
        },
        [this] { clock_.Between(); }));
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!read[i]) crcs[i] = Crc32Of(paths[i]);
    return crcs;
}

bool RetryingDisk::RemoveFiles(const std::vector<Text>& paths) {
    // One flag each, written by one thread only.
    std::vector<char> left(paths.size(), 1);
    static_cast<void>(SideBySide(
        paths.size(), kRemoveThreads,
        [&](std::size_t i) {
            left[i] = inner_.RemoveFile(paths[i]) ? 0 : 1;
            return true;
        },
        [this] { clock_.Between(); }));
    // What someone holds for a moment, or a call that threw did not reach, gets the
    // retries on the calling thread.
    bool removed = true;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (left[i]) removed = RemoveFile(paths[i]) && removed;
    return removed;
}

bool RetryingDisk::HoldsFileInUse(const Text& folder) {
    for (const ListedEntry& entry : inner_.ListEntries(folder)) {
        const Text path = folder + L"\\" + entry.name;
        if (entry.folder ? HoldsFileInUse(path) : inner_.CheckReplaceable(path) == DiskError::InUse) return true;
    }
    return false;
}

bool RetryingDisk::IsFile(const Text& path) { return Asked(&StagingDisk::IsFile, path); }
bool RetryingDisk::IsFolder(const Text& path) { return Asked(&StagingDisk::IsFolder, path); }
std::vector<Text> RetryingDisk::List(const Text& folder) { return Asked(&StagingDisk::List, folder); }
std::vector<ListedEntry> RetryingDisk::ListEntries(const Text& folder) {
    return Asked(&StagingDisk::ListEntries, folder);
}
bool RetryingDisk::CreateFolder(const Text& path) { return Asked(&StagingDisk::CreateFolder, path); }
std::optional<FileState> RetryingDisk::StateOf(const Text& path) { return Asked(&StagingDisk::StateOf, path); }
std::optional<std::uint32_t> RetryingDisk::Crc32Of(const Text& path) { return Asked(&StagingDisk::Crc32Of, path); }
