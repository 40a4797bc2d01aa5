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
    EmbeddedNul,
    BadEncoding,    // not valid in the code page the flags name
    ParentLevel,    // "..", or a level Windows would read as one
    Colon,          // drive letters and alternate data streams
    BadCharacter,   // < > " | ? * or a control character, which Windows refuses in names
    DeviceName,     // CON, NUL, COM1, ... with or without an extension
    Reserved,       // a level that begins with the installer's own prefix
};

inline constexpr std::size_t kMaxNameBytes = 259;

// Decodes once, as GBK (code page 936) or, with flag bit 11, as UTF-8, and then checks
// the name level by level on whole characters, so that a GBK trail byte 0x5C never
// splits a level.
[[nodiscard]] NameVerdict DecodeMemberName(std::string_view bytes, bool utf8, Text& name);

[[nodiscard]] bool IsReservedDeviceName(std::wstring_view level);


// The folder, a backslash unless its last character already is one, then the name with
// every "/" turned into "\".
Text OutputPath(const Text& folder, const Text& name);
