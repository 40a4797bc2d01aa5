#pragma once
// A game folder's disk in memory, for the transactions' native tests: both what the walk
// writes through (FileSystem) and what the owner and the transactions need beyond it
// (StagingDisk), over one tree. It keeps to Windows' rules where the transactions can
// tell (names without letter case, a folder's time moved by every change in it, renames
// that never replace, read-only files, delete sharing), and a test can make it refuse any
// call the way Windows does, or stop the process at any step. Not in the installer.
//
// Windows' refusals it models:
//   access denied, a sharing violation, a full disk, a read-only medium  (Refuse)
//   a file another program holds, with or without delete sharing         (Hold)
//   a name still pending deletion after its delete was reported done     (Hold, then RemoveFile)
//   a folder that is a link to another volume: no rename across it, and  (OnOtherVolume)
//   listed as a link
// A kill (KillAfter) ends the process between two steps: from then on no call changes
// anything, as if every later call had never been made.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/install/staging_disk.h"

class MemoryDisk final : public FileSystem, public StagingDisk {
public:
    struct Entry {
        bool folder = false;
        std::string bytes;
        std::uint32_t attributes = 0;
        FileTime lastWrite = 0;
        bool operator==(const Entry&) const = default;
    };
    // Every call that can be refused. The changes count as steps for a kill.
    enum class Op {
        CreateFolder, CreateFile, Write, SetAttributes, SetTimes, Rename, RemoveFile, RemoveFolder,
        CreateJournal, AppendJournal, SetFolderTime, Flush, Open, CheckReplaceable, ProbeNewFile,
    };
    struct Call {
        Op op;
        Text path;  // full, as given
        Text to;    // a rename's target
    };

    MemoryDisk();

    // Setup, without steps or refusals. Paths are full ("C:\..."); folders above must exist.
    void AddFolder(const Text& path, FileTime lastWrite = kOldTime);
    void AddFile(const Text& path, std::string bytes, std::uint32_t attributes = 0, FileTime lastWrite = kOldTime);
    void AddArchive(const Text& path, std::string bytes);
    void SetLastWrite(const Text& path, FileTime lastWrite);
    void RemoveNow(const Text& path);  // what another program (security software) removes
    // Another program holds the file open; with `sharesDelete` it lets it be renamed and
    // deleted, and a deleted one keeps its name, pending deletion, until it lets go.
    void Hold(const Text& path, bool sharesDelete = false);
    void LetGo(const Text& path);
    // The folder is a link to another volume: renames between it and the rest fail, and
    // it is listed as a link.
    void OnOtherVolume(const Text& folder);

    // Answers each call before it is made: None lets it go on, anything else refuses it
    // with that error and changes nothing. May call the setup functions above.
    std::function<DiskError(const Call&)> refuse;
    std::uint64_t freeBytes = UINT64_MAX;  // a write past it fails as a full disk
    Text currentDirectory = L"C:\\cwd";

    // Lets `steps` more changes happen, then ends the process.
    void KillAfter(std::size_t steps);
    [[nodiscard]] bool Killed() const;
    // The next run, on the disk as the killed one left it.
    void Restart();
    // The changes made so far.
    [[nodiscard]] std::size_t Steps() const;

    // Inspection: everything at and under a folder, by path relative to it ("" for itself).
    [[nodiscard]] std::map<Text, Entry> Tree(const Text& folder) const;
    [[nodiscard]] const Entry* Find(const Text& path) const;
    [[nodiscard]] bool Claimed(const Text& folder) const;

    inline static constexpr FileTime kOldTime = 130000000000000000ull;

    // FileSystem
    [[nodiscard]] bool Exists(const Text& path) override;
    [[nodiscard]] bool CreateFolder(const Text& path) override;  // StagingDisk's too
    [[nodiscard]] bool SetAttributes(const Text& path, std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    [[nodiscard]] bool FullPath(const Text& path, Text& full) override;
    [[nodiscard]] std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override;
    [[nodiscard]] DiskError FirstError() const override;

    // StagingDisk
    [[nodiscard]] std::unique_ptr<HeldClaim> ClaimFolder(const Text& folder) override;
    [[nodiscard]] DiskError ProbeNewFile(const Text& path) override;
    [[nodiscard]] DiskError Rename(const Text& from, const Text& to) override;
    [[nodiscard]] bool RemoveFile(const Text& path) override;
    [[nodiscard]] bool RemoveFolder(const Text& path) override;
    [[nodiscard]] bool IsFile(const Text& path) override;
    [[nodiscard]] bool IsFolder(const Text& path) override;
    [[nodiscard]] bool Listed(const Text& path) override;
    [[nodiscard]] bool IsLink(const Text& path) override;
    [[nodiscard]] bool OnSameVolume(const Text& folder, const Text& other) override;
    [[nodiscard]] DiskError CheckReplaceable(const Text& path) override;
    [[nodiscard]] std::optional<FileTime> FolderWriteTime(const Text& path) override;
    void SetFolderWriteTime(const Text& path, FileTime time) override;
    [[nodiscard]] std::vector<Text> List(const Text& folder) override;
    [[nodiscard]] std::vector<ListedEntry> ListEntries(const Text& folder) override;
    [[nodiscard]] std::unique_ptr<JournalFile> CreateJournal(const Text& path) override;
    [[nodiscard]] std::optional<std::string> ReadWhole(const Text& path) override;
    [[nodiscard]] DiskError FlushFile(const Text& path) override;
    [[nodiscard]] std::optional<FileState> StateOf(const Text& path) override;
    [[nodiscard]] std::optional<std::uint32_t> Crc32Of(const Text& path) override;
    [[nodiscard]] OpenedFile OpenToRead(const Text& path) override;

private:
    friend class MemoryOutput;
    friend class MemoryJournal;
    friend class MemoryClaim;
    struct Node {
        Text name;  // the path as made, with its letter case
        Entry entry;
        bool pendingDeletion = false;
    };
    struct Holder {
        bool sharesDelete = false;
    };

    [[nodiscard]] Text Full(const Text& path) const;
    [[nodiscard]] Text Key(const Text& path) const;  // full, folded, no trailing separator
    [[nodiscard]] Node* At(const Text& key);
    [[nodiscard]] bool ParentIsFolder(const Text& key) const;
    // Before a call: the refusal, if any; a change also counts as a step, and ends the
    // process when the steps allowed are used up.
    [[nodiscard]] DiskError Before(Op op, const Text& path, const Text& to = {});
    void Touch(const Text& key);  // the folder that holds `key` was changed now
    [[nodiscard]] FileTime Now();
    [[nodiscard]] int VolumeOf(const Text& key) const;
    [[nodiscard]] bool HeldWithoutDeleteSharing(const Text& key) const;
    [[nodiscard]] bool HoldsFileHeldWithoutDeleteSharing(const Text& folderKey) const;
    void NoteError(DiskError error);

    mutable std::recursive_mutex mutex_;
    std::map<Text, Node> nodes_;
    std::map<Text, std::string> archives_;
    std::map<Text, Holder> holders_;
    std::set<Text> otherVolumes_;
    std::set<Text> claims_;
    FileTime now_ = kOldTime + 1'000'000'000'000ull;
    std::size_t steps_ = 0;
    std::size_t killAt_ = SIZE_MAX;
    bool killed_ = false;
    bool inHook_ = false;
    DiskError firstError_ = DiskError::None;
};
