#include "payload/install/retrying_disk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
constexpr std::array<std::uint32_t, 11> kWaits = {10, 20, 40, 80, 160, 320, 500, 500, 500, 500, 370};
// Flushes side by side: the disk takes them together far faster than one after another.
constexpr std::size_t kFlushThreads = 8;
constexpr std::size_t kRemoveThreads = 2;
constexpr auto kLookEvery = std::chrono::milliseconds(10);

// What someone else holding the file for a moment looks like.
bool MayPass(DiskError error) { return error == DiskError::InUse || error == DiskError::AccessDenied; }

// Tries `attempt` until it succeeds, `passing` says a refusal will not pass, or the
// waits are used up; returns the last answer.
template <typename Attempt, typename Passing>
auto Retry(RetryClock& clock, Attempt attempt, Passing passing) {
    auto answer = attempt();
    for (const std::uint32_t wait : kWaits) {
        if (!passing(answer)) break;
        clock.Wait(wait);
        answer = attempt();
    }
    return answer;
}
}  // namespace

std::span<const std::uint32_t> RetryWaits() noexcept { return kWaits; }

DiskError RetryingDisk::Rename(const Text& from, const Text& to) {
    clock_.Between();
    const DiskError error = Retry(clock_, [&] { return inner_.Rename(from, to); }, MayPass);
    // Windows refuses a folder's rename with "access denied" while a file in it is held.
    if (error == DiskError::AccessDenied && inner_.IsFolder(from) && HoldsFileInUse(from)) return DiskError::InUse;
    return error;
}

bool RetryingDisk::RemoveFile(const Text& path) {
    clock_.Between();
    // A file that stays after its read-only attribute is gone is held by someone.
    return Retry(clock_, [&] { return inner_.RemoveFile(path); },
                 [&](bool removed) { return !removed && inner_.IsFile(path); });
}

bool RetryingDisk::RemoveFolder(const Text& path) {
    clock_.Between();
    // A folder with something in it stays: that is no refusal that passes.
    return Retry(clock_, [&] { return inner_.RemoveFolder(path); },
                 [&](bool removed) { return !removed && inner_.IsFolder(path) && inner_.List(path).empty(); });
}

DiskError RetryingDisk::CheckReplaceable(const Text& path) {
    clock_.Between();
    // A folder of that name stays one.
    return Retry(clock_, [&] { return inner_.CheckReplaceable(path); },
                 [&](DiskError error) { return MayPass(error) && !inner_.IsFolder(path); });
}

DiskError RetryingDisk::FlushFile(const Text& path) {
    clock_.Between();
    return Retry(clock_, [&] { return inner_.FlushFile(path); }, MayPass);
}

template <typename Work>
bool RetryingDisk::SideBySide(std::size_t count, std::size_t threads, Work work) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
    bool threw = false;
    const auto run = [&] {
        for (std::size_t i; (i = next++) < count;)
            if (!work(i)) next = count;  // no use doing the rest
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);  // so that only starting a thread can fail below
    try {
        for (std::size_t t = 0; t < std::min(threads, count); ++t) {
            {
                std::lock_guard lock(mutex);
                ++running;
            }
            pool.emplace_back([&] {
                bool failed = false;
                try {
                    run();
                } catch (...) {  // nothing may leave a thread
                    failed = true;
                    next = count;
                }
                std::lock_guard lock(mutex);
                threw = threw || failed;
                --running;
                finished.notify_one();
            });
        }
    } catch (const std::system_error&) {
        std::lock_guard lock(mutex);
        --running;  // the thread that could not start
    }
    if (pool.empty()) {
        try {
            run();
        } catch (...) {
            threw = true;
        }
    }
    std::unique_lock lock(mutex);
    while (running > 0) {
        if (!finished.wait_for(lock, kLookEvery, [&] { return running == 0; })) {
            lock.unlock();
            clock_.Between();
            lock.lock();
        }
    }
    lock.unlock();
    for (std::thread& thread : pool) thread.join();
    return !threw;
}

DiskError RetryingDisk::FlushFiles(const std::vector<Text>& paths) {
    std::mutex mutex;
    DiskError first = DiskError::None;
    const bool ran = SideBySide(paths.size(), kFlushThreads, [&](std::size_t i) {
        // Off the calling thread a retry only sleeps: the clock belongs to that thread.
        DiskError error = inner_.FlushFile(paths[i]);
        for (const std::uint32_t wait : kWaits) {
            if (!MayPass(error)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            error = inner_.FlushFile(paths[i]);
        }
        if (error == DiskError::None) return true;
        std::lock_guard lock(mutex);
        if (first == DiskError::None) first = error;
        return false;
    });
    return !ran && first == DiskError::None ? DiskError::Other : first;
}

bool RetryingDisk::RemoveFiles(const std::vector<Text>& paths) {
    // One flag each, written by one thread only.
    std::vector<char> left(paths.size(), 1);
    static_cast<void>(SideBySide(paths.size(), kRemoveThreads, [&](std::size_t i) {
        left[i] = inner_.RemoveFile(paths[i]) ? 0 : 1;
        return true;
    }));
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
