#pragma once
// A file system for the walk that leaves the game's own files alone. Everything is
// written inside one staging folder in the game folder, so that putting it in place
// later is a rename on the same volume: a file that goes into an existing folder under
// a staged name of its own, and a new folder as a whole tree, with its files written
// in it under their own names. A new folder is then one rename at the commit however
// many files it holds, and making it needs no note in the journal first: until then it
// is only inside the staging folder, which a rollback removes whole. A folder that
// cannot be staged so is made for real, and reported first, so that a rollback knows
// what to remove. An existing folder that the policy lets go whole (earlier installs made
// it and all in it) is staged as a new tree too, and swapped for the old one at the
// commit: a second install then costs about what the first did. It is staged when the
// walk first writes into it; a query (Exists) only answers, creating nothing.
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/problem.h"
#include "payload/install/staging_disk.h"

// Told of every folder made for real before it is made, and of one that then was not
// (install/folder_journal.h).
class StagingLog {
public:
    virtual ~StagingLog() = default;
    [[nodiscard]] virtual bool FolderAboutToBeCreated(const Text& full) = 0;  // false: do not make it
    virtual void FolderNotCreated(const Text& full) = 0;
    // A folder on another volume is about to get a staging folder of its own; false: do not make it.
    [[nodiscard]] virtual bool StagingFolderAboutToBeMadeIn(const Text& folder) = 0;
};

// Asked once of each existing folder the walk reaches into (install/prior_install.h).
class WholeFolderPolicy {
public:
    virtual ~WholeFolderPolicy() = default;
    // True when the existing folder may be replaced as a whole by the patch's tree: nothing
    // in it would be lost that the install would otherwise have kept.
    [[nodiscard]] virtual bool MayReplaceWhole(const Text& full) = 0;
};

// A file, or a new folder with everything in it.
struct StagedFile {
    std::uint32_t id = 0;
    Text finalPath;   // full path where it goes
    Text stagedPath;  // where it is now
    bool replaces = false;  // a folder that takes the place of the existing one there
    Text stagingFolder;  // the staging folder it is in: on the volume it goes to
};

// A file written through staging, as the install record needs it.
struct WrittenFile {
    Text finalPath;   // full path where it goes
    Text stagedPath;  // where it is now
    std::optional<std::uint32_t> crc;  // as its writer found it whole
    // Its size and last-write time as its writer left them, where the system makes them
    // certain; otherwise the commit asks the disk.
    std::optional<FileState> state;
};

class StagingFileSystem final : public FileSystem {
public:
    // `inner` is given the staged paths as they are: the caller wraps it in the
    // long-path layer.
    StagingFileSystem(FileSystem& inner, StagingDisk& disk, StagingLog& log, WholeFolderPolicy& policy,
                      Text stagingFolder);

    // A whole file from memory, written like a member, piece by piece.
    [[nodiscard]] bool StageBytes(const Text& path, std::span<const unsigned char> bytes);
    [[nodiscard]] bool CreateStagingFolder();

    [[nodiscard]] const std::vector<StagedFile>& Staged() const { return staged_; }  // in the order first staged
    [[nodiscard]] const std::vector<StagedFile>& StagedFolders() const { return folders_; }  // in the order made
    // Every file written, staged ones and those inside staged folders, in the order first written.
    [[nodiscard]] const std::vector<WrittenFile>& Written() const { return written_; }
    // The folders made inside staged folders, as full paths where they go, in the order made.
    [[nodiscard]] const std::vector<Text>& FoldersInStaged() const { return foldersInStaged_; }
    // Staging's own refusals first: they are what the plain walk would have met.
    [[nodiscard]] DiskError FirstError() const override {
        return firstError_ != DiskError::None ? firstError_ : inner_.FirstError();
    }
    // The first problem staging met; a disk error of the inner file system when none was.
    [[nodiscard]] Problem FirstProblem() const;
    // The staging folder for what goes into the existing `folder`: the game folder's, or,
    // where `folder` lies on another volume (through a link), one made on that volume in
    // the folder the player moved. Null when that cannot be made: noted as the problem,
    // naming that folder. Asked of the disk once per folder.
    [[nodiscard]] const Text* StagingFolderFor(const Text& folder);
    // A folder on another drive that no rename from here reaches, as the problem.
    void NoteOtherDrive(const Text& folder) { NoteProblem(Cause::OtherDrive, folder); }
    // While the archive's members are staged, a second member for a path already staged
    // is refused: Windows would take both for one file.
    void RefuseRepeats(bool refuse) { refuseRepeats_ = refuse; }

    [[nodiscard]] bool Exists(const Text& path) override;
    [[nodiscard]] bool CreateFolder(const Text& path) override;
    [[nodiscard]] bool SetAttributes(const Text& path, std::uint32_t attributes) override;
    [[nodiscard]] std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    [[nodiscard]] bool FullPath(const Text& path, Text& full) override { return inner_.FullPath(path, full); }
    [[nodiscard]] std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override {
        return inner_.OpenArchive(path);
    }

private:
    void NoteError(DiskError error, const Text& path = {});
    void NoteProblem(Cause cause, const Text& path);
    // The inner file system's first refusal was security software's: noted with the file,
    // which the player is told (the inner one knows no paths).
    void NoteIfBlocked(const Text& path);
    // The staged file for a path, if there is one; `full` gets the path made full, and
    // `key` its PathKey.
    const StagedFile* Lookup(const Text& path, Text* full = nullptr, Text* key = nullptr);
    // The staged file whose path has this PathKey, if there is one.
    const StagedFile* StagedAtKey(std::wstring_view key) const;
    // Where a full path (whose PathKey is `key`) is inside a staged folder, if it is in one.
    [[nodiscard]] bool InStagedFolder(const Text& full, std::wstring_view key, Text& staged) const;
    // Makes a bucket folder for `id` in `staging` unless made already.
    [[nodiscard]] bool BucketReady(const Text& staging, std::uint32_t id);
    // Makes a new folder inside the staging folder, when the plain call would surely
    // have made it in the real one.
    [[nodiscard]] bool StageFolder(const Text& full, bool& staged);
    // Whether an existing folder goes whole, asked of the log once for each: once the walk
    // has gone into a folder file by file, it stays so.
    [[nodiscard]] bool GoesWhole(const Text& level, const Text& key);
    // The first level, from the top of the game folder down to the folder that holds
    // `path` (and `path` itself when `asFolder`), that goes whole and is not staged yet:
    // its length; 0 when there is none above the first one staged.
    [[nodiscard]] std::size_t ReplacementPending(const Text& path, bool asFolder);
    // Before the walk first writes into an existing folder that goes whole, stages a new
    // tree in its place.
    void StageReplacementsAbove(const Text& full, bool asFolder);
    // The output, noted as written to `full` (whose PathKey is `key`) from now on.
    [[nodiscard]] std::unique_ptr<OutputFile> Noted(std::unique_ptr<OutputFile> output, Text full, const Text& key,
                                                    Text stagedPath);
    friend class NotedOutput;

    FileSystem& inner_;
    StagingDisk& disk_;
    StagingLog& log_;
    WholeFolderPolicy& policy_;
    const Text folder_;
    const Text gamePrefix_;  // the game folder, which holds the staging folder, with a backslash
    // Looked up by parts of keys too, without a string of their own; hashed, as the keys
    // of one folder's files share all but their last characters, which a sorted map
    // compares again at every level.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view key) const noexcept { return std::hash<std::wstring_view>{}(key); }
    };
    using KeyIndex = std::unordered_map<Text, std::size_t, KeyHash, std::equal_to<>>;
    KeyIndex byKey_;  // PathKey -> index into staged_
    std::vector<StagedFile> staged_;
    KeyIndex foldersByKey_;  // PathKey -> index into folders_
    std::vector<StagedFile> folders_;
    KeyIndex writtenByKey_;  // PathKey -> index into written_
    std::vector<WrittenFile> written_;
    std::vector<Text> foldersInStaged_;
    std::unordered_map<Text, bool> goesWhole_;  // PathKeys of existing folders asked about -> the answer
    // PathKeys of folders written into -> the folder on another drive, "" for none, or a mark
    // for one below it on a third drive
    std::unordered_map<Text, Text> otherDrive_;
    // PathKeys of folders on other drives -> their staging folder, or "" when it could not be made.
    std::unordered_map<Text, Text> stagingElsewhere_;
    std::unordered_map<Text, std::vector<bool>> bucketsMade_;  // staging folder -> the buckets made in it
    // The folder of the last file whose folders above were looked at: the walk writes a
    // folder's files one after another, and asking again would change nothing.
    Text aboveLastFile_;
    Problem problem_;
    DiskError firstError_ = DiskError::None;  // what the disk refused first, as the walk sees it
    bool refuseRepeats_ = false;
};
