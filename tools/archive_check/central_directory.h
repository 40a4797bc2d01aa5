#pragma once
// The archive's own headers, read apart from the walk, for what the walk does not say:
// why a file is not a ZIP at all, and why an entry it could not describe is refused.
#include <cstdint>
#include <string>
#include <vector>

#include "payload/zip/archive_source.h"

struct CentralEntry {
    std::string nameBytes;
    std::uint32_t flags = 0;
    std::uint32_t method = 0;
};

struct CentralDirectory {
    std::vector<CentralEntry> entries;  // as far as they could be read
    std::string problem;                // empty when the directory was read to its end
};

// Why the file does not pass the installer's first look at an archive; empty when it does.
[[nodiscard]] std::string NotAZip(ArchiveSource& source);
[[nodiscard]] CentralDirectory ReadCentralDirectory(ArchiveSource& source);
// "Deflate64 (method 9)", "bzip2 (method 12)", ...
[[nodiscard]] std::string MethodName(std::uint32_t method);
