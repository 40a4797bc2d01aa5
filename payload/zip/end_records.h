#pragma once
// The records at an archive's end that say where its central directory lies: the
// ordinary end record and, in a ZIP64 archive, the ZIP64 end record and its locator,
// found where minizip finds them. In a ZIP64 archive each field of the ordinary record
// either agrees with the ZIP64 one or holds the all-ones value that points there; an
// archive whose records disagree otherwise is damaged, whichever one a reader believes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "payload/zip/archive_source.h"

// Four bytes of the archive as minizip must read them to find the records found here:
// minizip takes the last locator signature in the archive's last 64 KiB for the locator,
// wherever it lies (a member's name may hold one), and refuses a locator that counts 0
// disks, as some writers write it.
struct ShownToMinizip {
    std::uint64_t at = 0;
    std::array<std::uint8_t, 4> bytes{};
};

struct EndRecords {
    bool zip64 = false;
    std::uint64_t entries = 0;
    std::uint64_t centralSize = 0;
    std::uint64_t centralOffset = 0;
    std::uint64_t recordAt = 0;  // the record the directory ends at: the ZIP64 one where there is one
    std::vector<ShownToMinizip> forMinizip;
};

// Nothing when there is no end record, it is not a single-disk archive's, or the
// records disagree.
[[nodiscard]] std::optional<EndRecords> ReadEndRecords(ArchiveSource& source);
