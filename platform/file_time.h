#pragma once
// A file's time as Windows keeps it: the archive's members carry them, and the journal
// and the install record write them as numbers.
#include <cstdint>

// 100 ns units since 1601-01-01 UTC, as a FILETIME holds them.
using FileTime = std::uint64_t;

// A FILETIME's two halves.
[[nodiscard]] constexpr std::uint32_t LowHalf(FileTime t) noexcept { return static_cast<std::uint32_t>(t & 0xFFFFFFFF); }
[[nodiscard]] constexpr std::uint32_t HighHalf(FileTime t) noexcept { return static_cast<std::uint32_t>(t >> 32); }
[[nodiscard]] constexpr FileTime JoinHalves(std::uint32_t low, std::uint32_t high) noexcept {
    return (static_cast<FileTime>(high) << 32) | low;
}
