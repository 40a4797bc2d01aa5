#pragma once
// A StagingDisk that hands every call to the real one; tests override the calls they want
// to fail or to end the process at.
#include "payload/install/staging_disk.h"

class ForwardingDisk : public StagingDisk {
public:
    ForwardingDisk() : real_(Win32StagingDisk()) {}
    explicit ForwardingDisk(StagingDisk& real) : real_(real) {}

    DiskError Rename(const Text& from, const Text& to) override { return real_.Rename(from, to); }
    bool RemoveFile(const Text& p) override { return real_.RemoveFile(p); }
    bool RemoveFolder(const Text& p) override { return real_.RemoveFolder(p); }
    bool IsFile(const Text& p) override { return real_.IsFile(p); }
    bool IsFolder(const Text& p) override { return real_.IsFolder(p); }
    DiskError CheckReplaceable(const Text& p) override { return real_.CheckReplaceable(p); }
    std::optional<FileTime> FolderWriteTime(const Text& p) override { return real_.FolderWriteTime(p); }
    void SetFolderWriteTime(const Text& p, FileTime t) override { real_.SetFolderWriteTime(p, t); }
    std::vector<Text> List(const Text& p) override { return real_.List(p); }
    std::vector<ListedEntry> ListEntries(const Text& p) override { return real_.ListEntries(p); }
    std::unique_ptr<JournalFile> CreateJournal(const Text& p) override { return real_.CreateJournal(p); }
    std::optional<std::string> ReadWhole(const Text& p) override { return real_.ReadWhole(p); }
    DiskError FlushFile(const Text& p) override { return real_.FlushFile(p); }
    bool CreateFolder(const Text& p) override { return real_.CreateFolder(p); }
    std::optional<FileState> StateOf(const Text& p) override { return real_.StateOf(p); }
    std::optional<std::uint32_t> Crc32Of(const Text& p) override { return real_.Crc32Of(p); }

protected:
    StagingDisk& real_;
};
