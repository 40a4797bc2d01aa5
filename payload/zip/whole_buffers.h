#pragma once
// The memory of members inflated whole, and of their packed bytes, lent out by size class
// and taken back for the next member. Members of every size up to the limit, allocated on
// the inflating threads and let go on the walk's, would otherwise scatter the heap until
// it held several times what is ever in use at once, and a first touch of fresh memory
// costs a page fault per page. One pool serves one run of the walk.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "payload/zip/handoff.h"

class WholeBuffers;

// Gives a buffer back to the pool it came from.
struct WholeRelease {
    WholeBuffers* owner = nullptr;
    std::uint8_t sizeClass = 0;
    void operator()(std::uint8_t* data) const noexcept;
};
using WholeData = std::unique_ptr<std::uint8_t[], WholeRelease>;

class WholeBuffers {
public:
    // Classes of 4 KiB, 8 KiB, ... up to 1 MiB, and what the pool keeps of them when idle.
    static constexpr std::size_t kSmallest = 4 * 1024;
    static constexpr std::size_t kClasses = 9;
    static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;

    WholeBuffers();
    WholeBuffers(const WholeBuffers&) = delete;
    WholeBuffers& operator=(const WholeBuffers&) = delete;
    ~WholeBuffers();  // every buffer it lent must be back by then

    // At least `size` bytes; throws std::bad_alloc as `new` does. Above the largest class,
    // a buffer of its own that goes straight back to the heap.
    [[nodiscard]] WholeData Take(std::size_t size);

private:
    friend struct WholeRelease;
    void Give(std::uint8_t* data, std::uint8_t sizeClass) noexcept;

    HandoffLock mutex_;
    std::array<std::vector<std::uint8_t*>, kClasses> idle_;
    std::size_t idleBytes_ = 0;
};
