#pragma once
// Inside the staging folder a file's path is longer than where it will go (a new folder
// "a" is staged as "~tvc~stage\d0"), so a member that fits the plain path limit can
// overflow it while staged. Such paths are given to the system in their long form,
// which has no limit; every other path is left exactly as the plain walk would use it.
// The two layers below are the one place where that happens.
#include "payload/extract/file_system.h"
#include "payload/extract/paths.h"
#include "payload/install/staging_disk.h"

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
    LongPathFiles(FileSystem& inner, Text stagingFolder) : inner_(inner), stagingKey_(PathKey(stagingFolder)) {}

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
    const Text stagingKey_;
};

// A disk whose every path goes to the inner one in its long form where it needs it.
class LongPathDisk final : public StagingDisk {
public:
    explicit LongPathDisk(StagingDisk& inner) : inner_(inner) {}

    [[nodiscard]] DiskError Rename(const Text& from, const Text& to) override {
        return inner_.Rename(LongPathForm(from), LongPathForm(to));
    }
    [[nodiscard]] bool RemoveFile(const Text& path) override { return inner_.RemoveFile(LongPathForm(path)); }
    [[nodiscard]] bool RemoveFolder(const Text& path) override { return inner_.RemoveFolder(LongPathForm(path)); }
    [[nodiscard]] bool IsFile(const Text& path) override { return inner_.IsFile(LongPathForm(path)); }
    [[nodiscard]] bool IsFolder(const Text& path) override { return inner_.IsFolder(LongPathForm(path)); }
    [[nodiscard]] DiskError CheckReplaceable(const Text& path) override {
        return inner_.CheckReplaceable(LongPathForm(path));
    }
    [[nodiscard]] std::optional<FileTime> FolderWriteTime(const Text& path) override {
        return inner_.FolderWriteTime(LongPathForm(path));
    }
    void SetFolderWriteTime(const Text& path, FileTime time) override {
        inner_.SetFolderWriteTime(LongPathForm(path), time);
    }
    [[nodiscard]] std::vector<Text> List(const Text& folder) override { return inner_.List(LongPathForm(folder)); }
    [[nodiscard]] std::vector<ListedEntry> ListEntries(const Text& folder) override {
        return inner_.ListEntries(LongPathForm(folder));
    }
    [[nodiscard]] std::unique_ptr<JournalFile> CreateJournal(const Text& path) override {
        return inner_.CreateJournal(LongPathForm(path));
    }
    [[nodiscard]] std::optional<std::string> ReadWhole(const Text& path) override {
        return inner_.ReadWhole(LongPathForm(path));
    }
    [[nodiscard]] DiskError FlushFile(const Text& path) override { return inner_.FlushFile(LongPathForm(path)); }
    [[nodiscard]] bool CreateFolder(const Text& path) override { return inner_.CreateFolder(LongPathForm(path)); }
    [[nodiscard]] std::optional<FileState> StateOf(const Text& path) override {
        return inner_.StateOf(LongPathForm(path));
    }
    [[nodiscard]] std::optional<std::uint32_t> Crc32Of(const Text& path) override {
        return inner_.Crc32Of(LongPathForm(path));
    }

private:
    StagingDisk& inner_;
};
