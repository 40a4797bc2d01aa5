#pragma once
// How a member's external attributes (DOS low byte, Unix mode in the upper half)
// become Win32 file attributes.
#include <cstdint>
#include <string_view>

// A folder by its attributes (the DOS or the Unix directory bit), or by a stored name
// that ends in "/": tools that write folder entries without attributes still end them so.
[[nodiscard]] bool IsDirectoryMember(std::uint32_t externalAttributes, std::string_view nameBytes);
// Tools that leave the upper half zero thereby mark every member read-only; the walk
// clears the attributes again once a member is written.
[[nodiscard]] std::uint32_t MapExternalAttributes(std::uint32_t externalAttributes, std::string_view nameBytes);
