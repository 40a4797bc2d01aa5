#pragma once
// How a member's external attributes (DOS low byte, Unix mode in the upper half)
// become Win32 file attributes.
#include <cstdint>

[[nodiscard]] bool IsDirectoryMember(std::uint32_t externalAttributes);
// Tools that leave the upper half zero thereby mark every member read-only; the walk
// clears the attributes again once a member is written.
[[nodiscard]] std::uint32_t MapExternalAttributes(std::uint32_t externalAttributes);
