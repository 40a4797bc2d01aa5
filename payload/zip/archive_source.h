#pragma once
// What reading an archive needs of the machine: the archive's bytes at explicit offsets,
// and the file times and attributes a member description carries.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/file_time.h"

struct FileTimes {
    std::optional<FileTime> creation;
    std::optional<FileTime> lastAccess;
    std::optional<FileTime> lastWrite;
};

// Win32 file attributes, as a member's description maps them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;

// Members are streamed in pieces of at most this many bytes: a large piece spares zlib
// copying every call's output into its window, and the disk a call per 16 KiB. Only a
// small member is ever held whole (kWholeMemberLimit).
inline constexpr std::size_t kPieceSize = 256 * 1024;

// The archive, read at explicit offsets so that several readers never share a position.
class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    // Reads up to `size` bytes at `offset`; returns how many were read, or -1 on error.
    [[nodiscard]] virtual std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

// Reads exactly `size` bytes at `at`, in as many reads as it takes; false when the archive
// ends or a read fails first.
[[nodiscard]] inline bool ReadExactly(ArchiveSource& source, std::uint64_t at, std::uint8_t* out, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const std::ptrdiff_t got = source.ReadAt(at + have, out + have, size - have);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}
