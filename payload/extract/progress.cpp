#include "payload/extract/progress.h"

std::int32_t ProgressValue(std::uint32_t index, std::uint32_t count) {
    if (count == 0) return 0;
    // Stored through memory so that each step rounds to double: the x87 unit of a
    // 32-bit build would otherwise keep extra bits, and the event after member 29 of
    // 100 would carry 29.
    volatile double share = static_cast<double>(index) / static_cast<double>(count);
    volatile double scaled = share * 100.0;
    return static_cast<std::int32_t>(scaled);
}
