/*
 * Turns calendar dates and Unix seconds into 100 ns ticks by way of whole seconds since 1970,
 * shifted to 1601. MemberTimes first fills all three times from the DOS value, then overwrites
 * those that the extra field really holds, so a missing or cut-off time keeps the DOS one.
 */
#include "payload/zip/file_times.h"

#include <algorithm>

#include "payload/zip/little_endian.h"

namespace {
constexpr FileTime kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr std::uint16_t kExtendedTimestampId = 0x5455;  // "UT"

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080
    // - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<FileTime> DosDateTimeToTime(std::uint32_t dosDateTime) {
    static constexpr unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned date = dosDateTime >> 16;
    const unsigned time = dosDateTime & 0xFFFF;
    const int year = 1980 + static_cast<int>(date >> 9);
    const unsigned month = (date >> 5) & 0x0F;
    const unsigned day = date & 0x1F;
    const unsigned hour = time >> 11;
    const unsigned minute = (time >> 5) & 0x3F;
    const unsigned second = (time & 0x1F) * 2;
    // The five-bit field can yield 60 or 62 seconds, which are refused; an all-zero date fails on
    // its month.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const unsigned monthDays = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day > monthDays) return std::nullopt;
    const std::int64_t seconds =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<FileTime>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

FileTime UnixSecondsToTime(std::int32_t seconds) {
    // The sum is 64-bit and stays positive for any 32-bit input, so times before 1970 convert too.
    return static_cast<FileTime>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

FileTimes MemberTimes(std::uint32_t dosDateTime, std::span<const std::uint8_t> extra) {
    FileTimes times;
    times.creation = times.lastAccess = times.lastWrite = DosDateTimeToTime(dosDateTime);

    std::size_t block = 0;
    // Five bytes are an id, a size and the flags. The break below keeps block within the field, so
    // this unsigned subtraction cannot wrap.
    while (extra.size() - block >= 5) {
        const std::uint8_t* p = extra.data() + block;
        const std::uint16_t id = Le16(p);
        const std::size_t dataSize = Le16(p + 2);
        if (id != kExtendedTimestampId) {
            block += 4 + dataSize;
            if (block > extra.size()) break;
            continue;
        }
        // Only bytes inside both the block and the field count.
        const std::size_t end = std::min(extra.size(), block + 4 + dataSize);
        const std::uint8_t flags = p[4];
        std::size_t at = block + 5;
        std::optional<FileTime>* const targets[3] = {&times.lastWrite, &times.lastAccess, &times.creation};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(flags & (1u << bit))) continue;
            // With flags 3 but a dataSize of 5, the last write time ends exactly at end and is
            // read; the last access time would need four bytes more and is skipped.
            if (at + 4 <= end)
                *targets[bit] = UnixSecondsToTime(static_cast<std::int32_t>(Le32(extra.data() + at)));
            at += 4;
        }
        break;
    }
    return times;
}
