/*
 * Worker threads draw indices from one shared counter until it reaches the count, while the
 * calling thread sleeps on a condition variable and wakes to run its own callback. The mutex
 * guards the tally of running threads and the thrown flag.
 */
#include "payload/install/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {
constexpr auto kLookEvery = std::chrono::milliseconds(10);
}  // namespace

bool SideBySide(std::size_t count, std::size_t threads, const std::function<bool(std::size_t)>& work,
                const std::function<void()>& meanwhile) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
    bool threw = false;
    const auto run = [&] {
        // Indices already drawn still finish; with count 3 and 8 threads, three start and each
        // later draw gets 3 or more.
        for (std::size_t i; (i = next++) < count;)
            if (!work(i)) next = count;  // no use doing the rest
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);  // so that only starting a thread can fail below
    try {
        for (std::size_t t = 0; t < std::min(threads, count); ++t) {
            {
                // Counted before the thread exists, or a quick one could decrement first and wrap
                // the unsigned tally.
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
        // Threads already started share out all the indices.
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
            // Unlocked, so that finishing workers need not wait for the callback.
            lock.unlock();
            meanwhile();
            lock.lock();
        }
    }
    lock.unlock();
    for (std::thread& thread : pool) thread.join();
    // Work that returned false still gives true here.
    return !threw;
}
