#pragma once
// The walk's file-system layer over the wide Win32 calls, and where the system's error
// codes become the program's DiskError.
#include <atomic>

#include "payload/extract/file_system.h"

class Win32FileSystem final : public FileSystem {
public:
    [[nodiscard]] bool Exists(const Text& path) override;
    [[nodiscard]] bool CreateFolder(const Text& path) override;
    [[nodiscard]] bool SetAttributes(const Text& path, std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    [[nodiscard]] bool FullPath(const Text& path, Text& full) override;
    [[nodiscard]] std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override;
    // It tells the player why an extraction failed: a file in use, a full disk, ...
    [[nodiscard]] DiskError FirstError() const override { return firstError_.load(); }

    // The first one noted stays; the archive's readers and the writers note from their threads.
    void NoteError(DiskError error);

private:
    std::atomic<DiskError> firstError_{DiskError::None};
};

// A Win32 error code as the program tells causes apart.
[[nodiscard]] DiskError DiskErrorFromCode(unsigned long code) noexcept;
// GetLastError's, for a call that has just failed.
[[nodiscard]] DiskError LastDiskError() noexcept;
