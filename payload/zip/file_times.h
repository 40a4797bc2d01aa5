#pragma once
// A member's three file times: its DOS date and time, replaced by those an extended
// timestamp ("UT") block of the local extra field carries.
#include <cstdint>
#include <optional>
#include <span>

#include "payload/zip/archive_source.h"

// `dosDateTime` as the central entry stores it: date in the upper 16 bits, time in the
// lower. Taken as it comes, with no shift from local time. Empty for an impossible date.
std::optional<FileTime> DosDateTimeToTime(std::uint32_t dosDateTime);
// Seconds since 1970-01-01 UTC, signed as the "UT" block stores them.
FileTime UnixSecondsToTime(std::int32_t seconds);
FileTimes MemberTimes(std::uint32_t dosDateTime, std::span<const std::uint8_t> localExtra);
