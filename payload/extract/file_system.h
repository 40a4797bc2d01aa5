#pragma once
// What the member walk needs of the machine, kept small so that the walk itself stays
// portable: the Win32 layer serves the installer, a memory-backed one serves tests and
// a native fuzz build, and a staging layer can later wrap either.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "payload/zip/archive_source.h"
#include "platform/text.h"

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
