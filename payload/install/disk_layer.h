#pragma once
// The base of every layer over a StagingDisk (long paths, retries, and the tests' disks):
// each call goes on to the inner disk, each path given as Inner makes it, so that a layer
// writes only what it changes. RemoveFiles, FlushFiles and Crc32OfEach stay StagingDisk's
// loops over RemoveFile, FlushFile and Crc32Of, so that a layer that changes those sees
// every file.
#include "payload/install/staging_disk.h"

class DiskLayer : public StagingDisk {
public:
    explicit DiskLayer(StagingDisk& inner) : inner_(inner) {}

    [[nodiscard]] std::unique_ptr<HeldClaim> ClaimFolder(const Text& folder) override {
        return inner_.ClaimFolder(folder);
    }
    [[nodiscard]] DiskError ProbeNewFile(const Text& path) override { return inner_.ProbeNewFile(Inner(path)); }
    [[nodiscard]] DiskError Rename(const Text& from, const Text& to) override {
        return inner_.Rename(Inner(from), Inner(to));
    }
    [[nodiscard]] bool RemoveFile(const Text& path) override { return inner_.RemoveFile(Inner(path)); }
    [[nodiscard]] bool RemoveFolder(const Text& path) override { return inner_.RemoveFolder(Inner(path)); }
    [[nodiscard]] bool IsFile(const Text& path) override { return inner_.IsFile(Inner(path)); }
    [[nodiscard]] bool IsFolder(const Text& path) override { return inner_.IsFolder(Inner(path)); }
    [[nodiscard]] DiskError CheckReplaceable(const Text& path) override {
        return inner_.CheckReplaceable(Inner(path));
    }
    [[nodiscard]] std::optional<FileTime> FolderWriteTime(const Text& path) override {
        return inner_.FolderWriteTime(Inner(path));
    }
    void SetFolderWriteTime(const Text& path, FileTime time) override { inner_.SetFolderWriteTime(Inner(path), time); }
    [[nodiscard]] std::vector<Text> List(const Text& folder) override { return inner_.List(Inner(folder)); }
    [[nodiscard]] std::vector<ListedEntry> ListEntries(const Text& folder) override {
        return inner_.ListEntries(Inner(folder));
    }
    [[nodiscard]] std::unique_ptr<JournalFile> CreateJournal(const Text& path) override {
        return inner_.CreateJournal(Inner(path));
    }
    [[nodiscard]] std::optional<std::string> ReadWhole(const Text& path) override {
        return inner_.ReadWhole(Inner(path));
    }
    [[nodiscard]] DiskError FlushFile(const Text& path) override { return inner_.FlushFile(Inner(path)); }
    [[nodiscard]] bool CreateFolder(const Text& path) override { return inner_.CreateFolder(Inner(path)); }
    [[nodiscard]] std::optional<FileState> StateOf(const Text& path) override { return inner_.StateOf(Inner(path)); }
    [[nodiscard]] std::optional<std::uint32_t> Crc32Of(const Text& path) override {
        return inner_.Crc32Of(Inner(path));
    }
    [[nodiscard]] OpenedFile OpenToRead(const Text& path) override { return inner_.OpenToRead(Inner(path)); }

protected:
    // The path as the inner disk is to be given it.
    [[nodiscard]] virtual Text Inner(const Text& path) const { return path; }

    StagingDisk& inner_;
};
