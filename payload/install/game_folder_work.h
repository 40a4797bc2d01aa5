#pragma once
// The one owner of an action's work on a game folder. Opening it makes the path full,
// claims the folder, stops at a newer installer's journal or record, finishes or undoes
// what an interrupted install or uninstall left, and reads the install record once; then
// it offers the install (its steps in order) or the uninstall. Every step answers with a
// Problem (install/problem.h). One object serves one action; the claim is let go when it
// ends. What happens on the disk at each step: docs/transaction.md.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "payload/extract/progress.h"
#include "payload/install/problem.h"
#include "payload/install/staging_disk.h"

class InstallTransaction;
class PriorInstall;

// A file of the patch as a record this build reads lists it.
struct RecordedPatchFile {
    Text path;  // relative to the game folder
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// What a game folder holds as another run (the elevated one) left it, read without
// claiming or changing it: whether a transaction was cut short there, and what the record
// lists. `folder` is full.
struct FolderAsLeft {
    bool journalLeft = false;
    bool recordRead = false;  // a record this build reads is there
    std::vector<RecordedPatchFile> files;
};
[[nodiscard]] FolderAsLeft ReadFolderAsLeft(StagingDisk& disk, const Text& folder);

class GameFolderWork {
public:
    // `folder` as the player gave it (FolderAsTyped, platform/path_rules.h), or as an earlier
    // run handed it over. `files` is what the walk writes through, `disk` the rest; both
    // must outlive this.
    GameFolderWork(Text folder, FileSystem& files, StagingDisk& disk);
    ~GameFolderWork();  // an install begun and not committed is undone
    GameFolderWork(const GameFolderWork&) = delete;
    GameFolderWork& operator=(const GameFolderWork&) = delete;

    // Before any other step. Busy, NewerInstaller, InterruptedHeld or InterruptedDenied
    // when the action must stop; nothing of the game's was changed then.
    [[nodiscard]] Problem Open();
    // The game folder made full: every path of the action is built on it.
    [[nodiscard]] const Text& Folder() const { return full_; }
    // The folder's full path for one of its files ("\name").
    [[nodiscard]] Text InFolder(std::wstring_view file) const;
    // Earlier installs left a record this build reads.
    [[nodiscard]] bool Recorded() const;
    // The folder refuses a new file from this run with access denied: an administrator's
    // run could do better. Nothing is left behind.
    [[nodiscard]] bool RefusesNewFiles();

    // The install, in this order: Begin, Extract, StageFile (any number), Commit; Rollback
    // at any point before the commit's end.
    [[nodiscard]] Problem BeginInstall();
    [[nodiscard]] Problem Extract(ProgressSink& progress, const Text& archivePath, const WalkOptions& options = {});
    [[nodiscard]] WalkResult LastWalk() const;
    [[nodiscard]] Problem StageFile(const Text& path, std::span<const unsigned char> bytes);
    [[nodiscard]] Problem Commit(const std::vector<FileToCheck>& checked = {});
    [[nodiscard]] Problem Rollback();
    // After the commit: what an earlier install made that this archive no longer has, and
    // that the player changed since, so it stayed (full paths).
    [[nodiscard]] std::vector<Text> KeptChanged() const;
    // The file is where the install put it, as the start opens it: Blocked, naming it, when not.
    [[nodiscard]] Problem CheckInPlace(const FileToCheck& file);

    // The uninstall (install/uninstall_transaction.h); `kept` gets what was left for the player.
    // Nothing is changed when it stops (FileInUse or AccessDenied, naming the file), unless
    // the undo could not finish either (NotRestored).
    [[nodiscard]] Problem Uninstall(const std::vector<Text>& always, const Text& originalMark, UninstallKept& kept);

private:
    const Text given_;
    FileSystem& files_;
    StagingDisk& disk_;
    Text full_;
    std::unique_ptr<HeldClaim> claim_;
    std::unique_ptr<PriorInstall> prior_;
    std::unique_ptr<InstallTransaction> install_;
    bool opened_ = false;
};
