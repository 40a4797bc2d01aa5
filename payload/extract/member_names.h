#pragma once
// Member names: decoding the stored bytes, the names the walk refuses, and where a
// member lands on disk.
#include <string_view>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"
#include "platform/text.h"

enum class NameVerdict {
    Accepted,
    Empty,
    TooLong,        // 260 bytes or more
    LevelTooLong,   // a level of more than 255 characters, which no Windows file system takes
    EmbeddedNul,
    BadEncoding,    // not valid in the code page the flags name
    ParentLevel,    // "..", or a level Windows would read as one
    Colon,          // drive letters and alternate data streams
    BadCharacter,   // < > " | ? * or a control character, which Windows refuses in names
    DeviceName,     // CON, NUL, COM1, ... with or without an extension
    Reserved,       // a level that begins with the installer's own prefix
};

inline constexpr std::size_t kMaxNameBytes = 259;
inline constexpr std::size_t kMaxLevelCharacters = 255;

// Decodes once, as GBK (code page 936) or, with flag bit 11, as UTF-8, and then checks
// the name level by level on whole characters, so that a GBK trail byte 0x5C never
// splits a level.
[[nodiscard]] NameVerdict DecodeMemberName(std::string_view bytes, bool utf8, Text& name);

[[nodiscard]] bool IsReservedDeviceName(std::wstring_view level);

// A decoded name cut short for a message: a name may be 65,535 bytes long.
[[nodiscard]] Text CutShortForMessage(Text name);
// A member's name as a message shows it, whatever was wrong with it: a NUL as "<NUL>",
// and a long one cut short. Empty when the bytes decode to nothing readable.
[[nodiscard]] Text ShownMemberName(std::string_view bytes, bool utf8);

// The key under which Windows finds a decoded name: its levels in upper case, every letter,
// without the trailing dots and spaces the plain path form drops, and without empty and
// "." levels, joined by backslashes. Two members with one key land on one file.
[[nodiscard]] Text NameKey(std::wstring_view name);


// The folder, a backslash unless its last character already is one, then the name with
// every "/" turned into "\".
Text OutputPath(const Text& folder, const Text& name);
