#pragma once
// A file system for the walk that leaves the game's own files alone. Everything is
// written inside one staging folder in the game folder, so that putting it in place
// later is a rename on the same volume: a file that goes into an existing folder under
// a staged name of its own, and a new folder as a whole tree, with its files written
// in it under their own names. A new folder is then one rename at the commit however
// many files it holds, and making it needs no note in the journal first: until then it
// is only inside the staging folder, which a rollback removes whole. A folder that
// cannot be staged so is made for real, and reported first, so that a rollback knows
// what to remove.
#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/install/staging_disk.h"

// Told of every folder before it is made, and of one that then was not.
class StagingLog {
public:
    virtual ~StagingLog() = default;
    virtual bool FolderAboutToBeCreated(const Text& full) = 0;  // false: do not make it
    virtual void FolderNotCreated(const Text& full) = 0;
};

// A file, or a new folder with everything in it.
struct StagedFile {
    std::uint32_t id = 0;
    Text finalPath;   // full path where it goes
    Text stagedPath;  // where it is now
};

class StagingFileSystem final : public FileSystem {
public:
    StagingFileSystem(FileSystem& inner, StagingDisk& disk, StagingLog& log, Text stagingFolder);

    // A whole file from memory, written like a member: pieces of at most 16 KiB.
    bool StageBytes(const Text& path, std::span<const unsigned char> bytes);
    bool CreateStagingFolder();

    [[nodiscard]] std::vector<StagedFile> Staged() const;  // in the order first staged
    [[nodiscard]] std::vector<StagedFile> StagedFolders() const;  // in the order made
    [[nodiscard]] std::vector<Text> CreatedFolders() const;  // in the order made
    // The Win32 error of the first file that staging refused; 0 when none.
    [[nodiscard]] unsigned long FirstError() const { return firstError_.load(); }
    void NoteError(unsigned long error);

    bool Exists(const Text& path) override;
    bool CreateFolder(const Text& path) override;
    bool SetAttributes(const Text& path, std::uint32_t attributes) override;
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    bool FullPath(const Text& path, Text& full) override { return inner_.FullPath(path, full); }
    Text CurrentDirectory() override { return inner_.CurrentDirectory(); }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override { return inner_.OpenArchive(path); }

private:
    // The staged file for a path, if there is one. Called with the lock held.
    const StagedFile* Lookup(const Text& path, Text* full = nullptr);
    // Where a full path is inside a staged folder, if it is in one. Called with the lock held.
    bool InStagedFolder(const Text& full, Text& staged) const;
    // Makes a new folder inside the staging folder, when the plain call would surely
    // have made it in the real one. Called with the lock held.
    bool StageFolder(const Text& full, bool& staged);

    FileSystem& inner_;
    StagingDisk& disk_;
    StagingLog& log_;
    const Text folder_;
    // Calls come from the walk's thread (an extraction's second thread only reads the
    // archive), so the lock is never contended; it keeps this safe to ask from anywhere.
    mutable std::mutex mutex_;
    std::map<Text, std::size_t> byKey_;  // upper-case full path -> index into staged_
    std::vector<StagedFile> staged_;
    std::map<Text, std::size_t> foldersByKey_;  // upper-case full path -> index into folders_
    std::vector<StagedFile> folders_;
    std::vector<Text> created_;
    std::uint32_t bucketsMade_ = 0;
    std::atomic<unsigned long> firstError_{0};
};

// Where the staged file with this id lives inside the staging folder, and the original
// it replaces while the commit runs. They share a bucket folder of a few files each:
// under Wine every new name costs a read of its whole folder, so one flat folder of
// thousands would make an install over an existing one quadratic.
inline constexpr std::uint32_t kStagedPerBucket = 128;
Text StagedBucket(const Text& stagingFolder, std::uint32_t id);
Text StagedName(const Text& stagingFolder, std::uint32_t id);
Text BackupName(const Text& stagingFolder, std::uint32_t id);
Text StagedFolderName(const Text& stagingFolder, std::uint32_t id);
// The key under which two spellings of one path meet: Windows names ignore case.
Text PathKey(const Text& full);
