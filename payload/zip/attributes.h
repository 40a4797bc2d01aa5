#pragma once
// How a member's external attributes (DOS low byte, Unix mode in the upper half)
// become Win32 file attributes.
#include <cstdint>
#include <string_view>

// A folder by its attributes (the DOS or the Unix directory bit), or by a name whose last
// character is "/" or "\": tools that write folder entries without attributes still end
// them so, and Windows tools and .NET with a backslash. The last character as decoding
// finds it: in a GBK name a 0x5C byte may be the second byte of a character.
[[nodiscard]] bool IsDirectoryMember(std::uint32_t externalAttributes, std::string_view nameBytes, bool utf8);
// Tools that leave the upper half zero thereby mark every member read-only; the walk
// clears the attributes again once a member is written.
[[nodiscard]] std::uint32_t MapExternalAttributes(std::uint32_t externalAttributes, std::string_view nameBytes,
                                                  bool utf8);
