#pragma once
// The install: one transaction on the game folder. Everything is staged first, then put
// in place by renames, or undone, so that the folder ends either patched or exactly as it
// was; the journal lets the next run finish what a killed one left. The steps, and what
// is on the disk after each, are in docs/transaction.md. Made and called only by the
// folder's owner (install/game_folder_work.h).
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/install/folder_journal.h"
#include "payload/install/gone_members.h"
#include "payload/install/in_place_check.h"
#include "payload/install/install_record.h"
#include "payload/install/long_path.h"
#include "payload/install/prior_install.h"
#include "payload/install/problem.h"
#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"
#include "payload/install/unchanged_members.h"

// Owns, and calls, the two it works with: the journal and its folders (FolderJournal),
// and staging, which is told of folders by the journal and asked of whole folders by what
// earlier installs left (PriorInstall, the owner's). None of them calls it. Each step
// answers what stopped it; a step called out of its order is a programming error, which
// a check stops where it fired.
class InstallTransaction final {
public:
    // `fullFolder` is the game folder made full. Everything given must outlive the transaction.
    InstallTransaction(Text fullFolder, FileSystem& files, StagingDisk& disk, PriorInstall& prior);
    ~InstallTransaction();  // undoes everything unless committed
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Writes the journal. Nothing is changed when it fails: a read-only drive, a folder
    // that takes nothing, or one that still holds what an interrupted run left.
    [[nodiscard]] Problem Begin();
    // Unpacks the archive into the game folder, staged.
    [[nodiscard]] Problem Extract(ProgressSink& progress, const Text& archivePath, const WalkOptions& options = {});
    // How the last walk ended, as the plain walk's result.
    [[nodiscard]] WalkResult LastWalk() const { return lastWalk_; }
    // A whole file from memory, staged like a member: security software refusing it, or
    // a folder that takes nothing (AccessDenied, whatever the disk said).
    [[nodiscard]] Problem StageFile(const Text& path, std::span<const unsigned char> bytes);
    // Puts everything staged in place, and checks each of `checked` there before the
    // install counts as done. Otherwise (a file came into use meanwhile, security software
    // took a file) all is undone, as by Rollback, and the reason is returned.
    [[nodiscard]] Problem Commit(const std::vector<FileToCheck>& checked = {});
    // Puts the folder back as it was before Begin; NotRestored when some of it could not
    // be yet (the journal stays for the next run). After a commit there is nothing to undo.
    [[nodiscard]] Problem Rollback();
    // After the commit: the files of the earlier install that the archive no longer has
    // and that the player changed since, left where they are (full paths).
    [[nodiscard]] const std::vector<Text>& KeptChanged() const { return gone_.keptChanged; }

private:
    // Every staged file and folder into its place, then each of `checked` looked at there.
    [[nodiscard]] Problem PutInPlace(const std::vector<FileToCheck>& checked);
    // Every file written is still where it was staged: one gone since was taken by
    // security software. One listing per folder, not a call per file.
    [[nodiscard]] Problem NoneVanished();
    [[nodiscard]] Problem RenameRefused(DiskError error, const Text& finalPath, bool folder, bool hadOriginal);
    // Adds what this install does to the folder's install record and stages the record,
    // so that the commit puts it in place with the rest. `kept` gets, for each staged
    // file whose original is kept for good, the number it is kept under.
    [[nodiscard]] bool StageRecord(std::map<std::uint32_t, std::uint32_t>& kept, std::string& lines);
    // What the archive no longer has goes, as the uninstall would take it: planned, with
    // the times of the folders it changes noted in `lines`, and the aside buckets made.
    [[nodiscard]] bool PlanWhatIsGone(std::string& lines);

    const Text folder_;  // full
    StagingDisk& disk_;
    LongPathFiles longPaths_;
    PriorInstall& prior_;
    FolderJournal journal_;
    UnchangedMembers unchanged_;  // before staging, which asks it of whole folders
    StagingFileSystem staging_;
    GonePlan gone_;
    WalkResult lastWalk_ = WalkResult::Failed;
    bool begun_ = false;
    bool committed_ = false;
    bool rolledBack_ = false;
};
