#pragma once
// What the member walk needs of the machine, kept small so that the walk itself stays
// portable: the Win32 layer serves the installer, a memory-backed one serves tests and
// a native fuzz build, and a staging layer can later wrap either.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/text.h"

// 100 ns units since 1601-01-01 UTC, as a FILETIME holds them.
using FileTime = std::uint64_t;

struct FileTimes {
    std::optional<FileTime> creation;
    std::optional<FileTime> lastAccess;
    std::optional<FileTime> lastWrite;
};

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;

// The archive, read at explicit offsets so that several readers never share a position.
class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    // Reads up to `size` bytes at `offset`; returns how many were read, or -1 on error.
    virtual std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

// One file being written. Used from one thread at a time.
class OutputFile {
public:
    virtual ~OutputFile() = default;  // closes the file
    virtual bool Write(const void* data, std::size_t size) = 0;
    [[nodiscard]] virtual bool IsDiskFile() = 0;
    // Absent times are left as they are.
    virtual void SetTimes(const FileTimes& times) = 0;
    // Makes the attributes normal through the open file, which spares opening it again
    // by path after closing. False when it cannot, and the caller does it by path.
    virtual bool ClearAttributes() { return false; }
};

// Calls come from the walk's thread only; the archive it opens is read from the
// walk's decoding thread as well.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Files and folders both count; a path ending in a separator names folders only.
    [[nodiscard]] virtual bool Exists(const Text& path) = 0;
    virtual bool CreateFolder(const Text& path) = 0;
    virtual bool SetAttributes(const Text& path, std::uint32_t attributes) = 0;
    // Creates or truncates; null when it cannot.
    virtual std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) = 0;
    // The absolute, normalised form of a path, as the system would resolve it.
    virtual bool FullPath(const Text& path, Text& full) = 0;
    [[nodiscard]] virtual Text CurrentDirectory() = 0;
    // Null when the file cannot be opened for reading.
    virtual std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) = 0;
};
