#pragma once
// What the member walk needs of the machine, kept small so that the walk itself stays
// portable: the Win32 layer serves the installer, a memory-backed one serves tests and
// a native fuzz build, and the install's staging layer wraps either.
//
// Threads: every call of these interfaces comes from the one thread that runs the walk.
// The only exception is the ArchiveSource that OpenArchive returns, which the walk's
// decoding thread reads as well (at explicit offsets, so readers never share a position).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "payload/zip/archive_source.h"
#include "platform/text.h"

// Why the disk refused something, in the terms the program decides on; the Win32 layer
// maps the system's error codes to these once, where it calls the system.
enum class DiskError : std::uint8_t {
    None,
    PathNotFound,    // a folder on the way is missing
    AlreadyExists,   // something of that name is in the way
    NameTooLong,
    InUse,           // another program holds the file open or locked
    AccessDenied,
    WriteProtected,  // a read-only medium
    DiskFull,
    Blocked,         // security software removed the file or keeps it from being used
    ArchiveHeld,     // another program holds the archive open or locked: it cannot be read now
    Other,
};

// One file being written.
class OutputFile {
public:
    virtual ~OutputFile() = default;  // closes the file
    [[nodiscard]] virtual bool Write(const void* data, std::size_t size) = 0;
    [[nodiscard]] virtual bool IsDiskFile() = 0;
    // Absent times are left as they are. True when the system took every time given.
    virtual bool SetTimes(const FileTimes& times) = 0;
    // Makes the attributes normal through the open file, which spares opening it again
    // by path after closing. False when it cannot, and the caller does it by path.
    [[nodiscard]] virtual bool ClearAttributes() { return false; }
    // The writer found the file whole, with this CRC-32 (the install records it).
    virtual void Verified(std::uint32_t /*crc*/) {}
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Files and folders both count; a path ending in a separator names folders only.
    [[nodiscard]] virtual bool Exists(const Text& path) = 0;
    [[nodiscard]] virtual bool CreateFolder(const Text& path) = 0;
    [[nodiscard]] virtual bool SetAttributes(const Text& path, std::uint32_t attributes) = 0;
    // Creates or truncates; null when it cannot.
    [[nodiscard]] virtual std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) = 0;
    // The absolute, normalised form of a path, as the system would resolve it.
    [[nodiscard]] virtual bool FullPath(const Text& path, Text& full) = 0;
    // Null when the file cannot be opened for reading.
    [[nodiscard]] virtual std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) = 0;
    // Why the first folder, file or write that failed did so; None when none did.
    [[nodiscard]] virtual DiskError FirstError() const { return DiskError::None; }
};
