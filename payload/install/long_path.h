#pragma once
// Inside the staging folder a file's path is longer than where it will go (a new folder
// "a" is staged as the staging folder's "d0"), so a member that fits the plain path limit can
// overflow it while staged. Such paths are given to the system in their long form,
// which has no limit; every other path is left exactly as the plain walk would use it.
// The two layers below are the one place where that happens.
#include "payload/extract/file_system.h"
#include "payload/extract/paths.h"
#include "payload/install/disk_layer.h"

// From here on a plain path may fail for a folder, and from MAX_PATH on for a file.
inline constexpr std::size_t kLongFormFrom = kMaxFolderPath;

// "\\?\C:\..." or "\\?\UNC\server\share\..." for a full path of `kLongFormFrom`
// characters or more; the path unchanged when it is shorter, already long, not a full
// drive or network path, or has a level that the long form would spell differently
// ("." or "..", or a trailing dot or space, which the plain form drops).
[[nodiscard]] Text LongPathForm(const Text& full);

// The walk's file system, with the paths inside the staging folder in their long form.
class LongPathFiles final : public FileSystem {
public:
    // `stagingFolder` is the game folder's; those on other volumes have its name.
    LongPathFiles(FileSystem& inner, const Text& stagingFolder);

    [[nodiscard]] bool Exists(const Text& path) override { return inner_.Exists(Long(path)); }
    [[nodiscard]] bool CreateFolder(const Text& path) override { return inner_.CreateFolder(Long(path)); }
    [[nodiscard]] bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        return inner_.SetAttributes(Long(path), attributes);
    }
    [[nodiscard]] std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override {
        return inner_.CreateOutput(Long(path), attributes);
    }
    [[nodiscard]] bool FullPath(const Text& path, Text& full) override { return inner_.FullPath(path, full); }
    [[nodiscard]] std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override {
        return inner_.OpenArchive(path);
    }
    [[nodiscard]] DiskError FirstError() const override { return inner_.FirstError(); }

private:
    [[nodiscard]] Text Long(const Text& path) const;

    FileSystem& inner_;
    Text stagingLevel_;  // "\\" and the staging folder's name, as a PathKey spells it
};

// A disk whose every path goes to the inner one in its long form where it needs it.
class LongPathDisk final : public DiskLayer {
public:
    explicit LongPathDisk(StagingDisk& inner) : DiskLayer(inner) {}

private:
    [[nodiscard]] Text Inner(const Text& path) const override { return LongPathForm(path); }
};
