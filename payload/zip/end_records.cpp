#include "payload/zip/end_records.h"

#include <vector>

#include "payload/zip/little_endian.h"

namespace {
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kLocatorSignature = 0x07064B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
// minizip looks for each signature in the last 65,535 bytes only.
constexpr std::uint64_t kSearched = 0xFFFF;
constexpr std::uint32_t kNo16 = 0xFFFF;
constexpr std::uint32_t kNo32 = 0xFFFFFFFF;

std::uint64_t Le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

bool ReadExactly(ArchiveSource& source, std::uint64_t at, std::uint8_t* out, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const std::ptrdiff_t got = source.ReadAt(at + have, out + have, size - have);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

// The last place the signature starts, within the tail that was read.
std::optional<std::size_t> LastSignature(const std::vector<std::uint8_t>& tail, std::uint32_t signature) {
    for (std::size_t at = tail.size() < 4 ? 0 : tail.size() - 3; at-- > 0;)
        if (Le32(tail.data() + at) == signature) return at;
    return std::nullopt;
}

// A field of the ordinary record agrees when it holds the ZIP64 value or the marker.
bool Agrees(std::uint64_t ordinary, std::uint64_t zip64, std::uint64_t marker) {
    return ordinary == marker || ordinary == zip64;
}
}  // namespace

std::optional<EndRecords> ReadEndRecords(ArchiveSource& source) {
    const std::uint64_t size = source.Size();
    const std::uint64_t searched = size < kSearched ? size : kSearched;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(searched));
    const std::uint64_t tailAt = size - searched;
    if (!ReadExactly(source, tailAt, tail.data(), tail.size())) return std::nullopt;

    const auto end = LastSignature(tail, kEndSignature);
    if (!end || *end + kEndSize > tail.size()) return std::nullopt;
    const std::uint8_t* e = tail.data() + *end;
    const std::uint32_t disk = Le16(e + 4), centralDisk = Le16(e + 6);
    const std::uint32_t onDisk = Le16(e + 8), total = Le16(e + 10);
    const std::uint32_t centralSize = Le32(e + 12), centralOffset = Le32(e + 16);

    EndRecords records;
    // The locator as minizip takes it: disk 0 of one, pointing at a ZIP64 record.
    std::uint8_t z[kZip64EndSize];
    const auto locator = LastSignature(tail, kLocatorSignature);
    if (locator && *locator + kLocatorSize <= tail.size()) {
        const std::uint8_t* l = tail.data() + *locator;
        const std::uint64_t recordAt = Le64(l + 8);
        if (Le32(l + 4) == 0 && Le32(l + 16) == 1 && ReadExactly(source, recordAt, z, 4) &&
            Le32(z) == kZip64EndSignature) {
            // The locator belongs just before the end record; anywhere else it is a stray.
            if (*locator + kLocatorSize != *end || !ReadExactly(source, recordAt, z, sizeof z) ||
                recordAt + kZip64EndSize > tailAt + *locator)
                return std::nullopt;
            records.zip64 = true;
            records.recordAt = recordAt;
        }
    }

    if (!records.zip64) {
        if (disk != 0 || centralDisk != 0 || onDisk != total) return std::nullopt;
        records.entries = total;
        records.centralSize = centralSize;
        records.centralOffset = centralOffset;
        records.recordAt = tailAt + *end;
        return records;
    }
    const std::uint64_t zDisk = Le32(z + 16), zCentralDisk = Le32(z + 20);
    const std::uint64_t zOnDisk = Le64(z + 24), zTotal = Le64(z + 32);
    records.centralSize = Le64(z + 40);
    records.centralOffset = Le64(z + 48);
    records.entries = zTotal;
    if (zDisk != 0 || zCentralDisk != 0 || zOnDisk != zTotal) return std::nullopt;
    if (!Agrees(disk, zDisk, kNo16) || !Agrees(centralDisk, zCentralDisk, kNo16) || !Agrees(onDisk, zOnDisk, kNo16) ||
        !Agrees(total, zTotal, kNo16) || !Agrees(centralSize, records.centralSize, kNo32) ||
        !Agrees(centralOffset, records.centralOffset, kNo32))
        return std::nullopt;
    return records;
}
