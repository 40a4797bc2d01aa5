#pragma once
// Many calls of the disk at once, on a few threads of their own (flushes and removals,
// which the disk takes together far faster than one after another), while the calling
// thread keeps to its own work between looks.
#include <cstddef>
#include <functional>

// Calls work(0), work(1), ... on up to `threads` threads, until every index is done or
// one call returns false; `meanwhile` runs on the calling thread every few milliseconds
// until they are done. False when a call threw: the indices it did not reach may not
// have been done. Without a thread to start, the calling thread does the work itself.
[[nodiscard]] bool SideBySide(std::size_t count, std::size_t threads, const std::function<bool(std::size_t)>& work,
                              const std::function<void()>& meanwhile);
