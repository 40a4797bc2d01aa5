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

// Every place the signature starts within the tail that was read, the last one first.
std::vector<std::size_t> Signatures(const std::vector<std::uint8_t>& tail, std::uint32_t signature) {
    std::vector<std::size_t> found;
    for (std::size_t at = tail.size() < 4 ? 0 : tail.size() - 3; at-- > 0;)
        if (Le32(tail.data() + at) == signature) found.push_back(at);
    return found;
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

    // The last end record, as minizip takes it.
    const std::vector<std::size_t> endRecords = Signatures(tail, kEndSignature);
    if (endRecords.empty() || endRecords.front() + kEndSize > tail.size()) return std::nullopt;
    const std::optional<std::size_t> end = endRecords.front();
    const std::uint8_t* e = tail.data() + *end;
    const std::uint32_t disk = Le16(e + 4), centralDisk = Le16(e + 6);
    const std::uint32_t onDisk = Le16(e + 8), total = Le16(e + 10);
    const std::uint32_t centralSize = Le32(e + 12), centralOffset = Le32(e + 16);

    EndRecords records;
    // The locator lies just before the end record: disk 0, one disk (or 0, as some
    // writers count), pointing at a ZIP64 record that ends before it. Any other locator
    // signature is a stray, which minizip is not shown.
    std::uint8_t z[kZip64EndSize];
    std::optional<std::size_t> locator;
    if (*end >= kLocatorSize && Le32(tail.data() + *end - kLocatorSize) == kLocatorSignature) {
        const std::uint8_t* l = tail.data() + *end - kLocatorSize;
        const std::uint64_t locatorAt = tailAt + *end - kLocatorSize;
        const std::uint64_t recordAt = Le64(l + 8);
        const std::uint32_t disks = Le32(l + 16);
        if (Le32(l + 4) == 0 && disks <= 1 && locatorAt >= kZip64EndSize && recordAt <= locatorAt - kZip64EndSize &&
            ReadExactly(source, recordAt, z, sizeof z) && Le32(z) == kZip64EndSignature) {
            locator = *end - kLocatorSize;
            records.zip64 = true;
            records.recordAt = recordAt;
            if (disks == 0) records.forMinizip.push_back({tailAt + *locator + 16, {1, 0, 0, 0}});
        }
    }
    for (const std::size_t stray : Signatures(tail, kLocatorSignature))
        if (stray != locator) records.forMinizip.push_back({tailAt + stray, {0, 0, 0, 0}});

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
