#pragma once
// A clock for the retries that passes time only when they wait, and at the times set does
// what a scanner or the game would: let go of a file. A hold then lasts so many
// milliseconds of retries however loaded the machine is, and a test can count the waits.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "payload/install/retrying_disk.h"

class VirtualClock final : public RetryClock {
public:
    void Wait(std::uint32_t milliseconds) noexcept override {
        waits.push_back(milliseconds);
        now_ += milliseconds;
        while (!due_.empty() && due_.begin()->first <= now_) {
            const std::function<void()> what = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            what();
        }
    }
    // Runs `what` once the waits from now add up to `milliseconds`.
    void After(std::uint64_t milliseconds, std::function<void()> what) {
        due_.emplace(now_ + milliseconds, std::move(what));
    }
    [[nodiscard]] std::uint64_t Now() const { return now_; }

    std::vector<std::uint32_t> waits;

private:
    std::uint64_t now_ = 0;
    std::multimap<std::uint64_t, std::function<void()>> due_;
};
