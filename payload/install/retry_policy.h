#pragma once
// When a refusal of the disk is tried again, and for how long: what someone holding a
// file for a moment makes Windows answer, for 3 s in all, waiting longer each time. The
// one loop of it, whatever passes the time between tries (the caller's clock on its own
// thread, a plain sleep on a worker's).
#include <array>
#include <cstdint>
#include <span>

#include "payload/extract/file_system.h"

inline constexpr std::array<std::uint32_t, 11> kRetryWaits = {10, 20, 40, 80, 160, 320, 500, 500, 500, 500, 370};

// The waits between tries of one call, in milliseconds.
[[nodiscard]] inline std::span<const std::uint32_t> RetryWaits() noexcept { return kRetryWaits; }

// What someone else holding the file for a moment looks like.
[[nodiscard]] inline bool MayPass(DiskError error) noexcept {
    return error == DiskError::InUse || error == DiskError::AccessDenied;
}

// Tries `attempt` until `passing` says its answer will not pass, or the waits are used
// up, calling wait(milliseconds) between tries; returns the last answer.
template <typename Wait, typename Attempt, typename Passing>
auto Retry(Wait wait, Attempt attempt, Passing passing) {
    auto answer = attempt();
    for (const std::uint32_t milliseconds : kRetryWaits) {
        if (!passing(answer)) break;
        wait(milliseconds);
        answer = attempt();
    }
    return answer;
}
