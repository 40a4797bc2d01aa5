#pragma once
// The walk's file-system layer over the wide Win32 calls.
#include <atomic>

#include "payload/extract/file_system.h"

class Win32FileSystem final : public FileSystem {
public:
    // The Win32 error of the first folder, file or write that failed; 0 when none did.
    // It tells the player why an extraction failed: a file in use, a full disk, ...
    [[nodiscard]] unsigned long FirstWriteError() const { return firstWriteError_.load(); }

    bool Exists(const Text& path) override;
    bool CreateFolder(const Text& path) override;
    bool SetAttributes(const Text& path, std::uint32_t attributes) override;
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    bool FullPath(const Text& path, Text& full) override;
    Text CurrentDirectory() override;
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override;

    void NoteWriteError(unsigned long error);

private:
    std::atomic<unsigned long> firstWriteError_{0};  // files are written on a second thread
};
