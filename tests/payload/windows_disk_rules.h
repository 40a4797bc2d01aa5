#pragma once
// What Windows refuses beneath the install and Wine does not, modelled over the real disk
// (without the installer's retries, which the tests put on top); and clocks for the
// retries, one that really waits and one that only counts.
#include <cstdint>
#include <functional>
#include <vector>

#include "payload/extract/win32_file_system.h"
#include "payload/install/retrying_disk.h"
#include "payload/install/win32_disk.h"
#include "tests/payload/forwarding_disk.h"

// Windows refuses to rename a folder with "access denied" while a file somewhere inside
// it is open without delete sharing (an antivirus reading it); Wine renames it anyway.
class FolderRenameRule : public ForwardingDisk {
public:
    FolderRenameRule() : ForwardingDisk(Win32StagingDiskWithoutRetries()) {}
    DiskError Rename(const Text& from, const Text& to) override;

private:
    bool HoldsFileInUse(const Text& folder);
};

// Refuses renames with "access denied" as Windows does while a scanner holds the file:
// those that `refused` picks (all when empty), for their first `times` tries.
class DeniedRenames final : public ForwardingDisk {
public:
    DeniedRenames(int times, std::function<bool(const Text& from, const Text& to)> refused = {})
        : ForwardingDisk(Win32StagingDiskWithoutRetries()), times_(times), refused_(std::move(refused)) {}
    DiskError Rename(const Text& from, const Text& to) override {
        if ((!refused_ || refused_(from, to)) && denied_ < times_) {
            ++denied_;
            return DiskError::AccessDenied;
        }
        return real_.Rename(from, to);
    }

private:
    int times_;
    int denied_ = 0;
    std::function<bool(const Text&, const Text&)> refused_;
};

// Security software that blocks program files (those that start with "MZ"), refused with
// the code Windows gives for it, ERROR_VIRUS_INFECTED (225) or ERROR_VIRUS_DELETED (226),
// as the Win32 layer reads that code: when a staged one is renamed into place, or when one
// in place is opened. Wine has no such software.
class BlockedProgramFiles final : public ForwardingDisk {
public:
    enum class When { StagedRenamed, OpenedInPlace };
    BlockedProgramFiles(StagingDisk& real, When when, unsigned long code)
        : ForwardingDisk(real), when_(when), code_(code) {}
    DiskError Rename(const Text& from, const Text& to) override;
    OpenedFile OpenToRead(const Text& path) override;
    int refused = 0;

private:
    [[nodiscard]] bool IsProgramFile(const Text& path);
    When when_;
    unsigned long code_;
};

// The same software refusing a program file as it is written: the first write of bytes
// that start with "MZ" fails with `code`.
class ProgramFilesRefusedWhenWritten final : public FileSystem {
public:
    explicit ProgramFilesRefusedWhenWritten(unsigned long code) : code_(code) {}
    bool Exists(const Text& path) override { return real_.Exists(path); }
    bool CreateFolder(const Text& path) override { return real_.CreateFolder(path); }
    bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        return real_.SetAttributes(path, attributes);
    }
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    bool FullPath(const Text& path, Text& full) override { return real_.FullPath(path, full); }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override { return real_.OpenArchive(path); }
    DiskError FirstError() const override { return refused_ != DiskError::None ? refused_ : real_.FirstError(); }

private:
    friend class RefusedProgramOutput;
    Win32FileSystem real_;
    unsigned long code_;
    DiskError refused_ = DiskError::None;
};

class SleepingClock final : public RetryClock {
public:
    void Wait(std::uint32_t milliseconds) noexcept override;
};

class CountingClock final : public RetryClock {
public:
    void Wait(std::uint32_t milliseconds) noexcept override { waits.push_back(milliseconds); }
    std::vector<std::uint32_t> waits;
};
