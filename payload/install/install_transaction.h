#pragma once
// One install as a transaction on the game folder: everything is staged first, then
// put in place by renames, or undone, so that the folder ends either patched or exactly
// as it was. A journal in the game folder, on disk before the first change, lets the
// next run finish what a killed one left: the undo, or the clean-up after the renames.
//
// The journal (UTF-8 lines, each on disk before what it announces is done):
//   tovela-chs-journal 1
//   T <ticks> <folder>       the folder's last-write time, restored by an undo
//   D <folder>               a folder about to be made ...
//   d <folder>               ... that then was not made
//   P <id> <0|1> <path>      staged file p<n>\s<id> goes to path; 1: the file there moves
//                            to p<n>\b<id> beside it (n: the bucket of 128 that holds id)
//   F <id> <path>            staged folder d<id>, with all in it, goes to path
//   C                        every rename is done: only the clean-up is left
// The lines of the commit's plan reach the disk in one write, before its first rename.
#include <memory>
#include <set>
#include <span>

#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"

enum class Recovery {
    NothingToDo,  // no unfinished install in the folder
    RolledBack,   // an unfinished install was undone
    Completed,    // an install whose renames were done was cleaned up
    Failed,       // something could not be undone yet (a file in use); the journal stays
};

// Finishes what an interrupted install left in the game folder.
Recovery RecoverInterruptedInstall(const Text& gameFolder, StagingDisk& disk = Win32StagingDisk());

// The names, inside the game folder, of the journal and of the staging folder.
Text JournalPath(const Text& gameFolder);
Text StagingFolderPath(const Text& gameFolder);

class InstallTransaction final : private StagingLog {
public:
    InstallTransaction(Text gameFolder, FileSystem& inner, StagingDisk& disk = Win32StagingDisk());
    ~InstallTransaction() override;  // undoes everything unless committed
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // Finishes an earlier interrupted install, then writes the journal. False when the
    // folder cannot take it; nothing is changed then.
    bool Begin();
    // The walk writes through this.
    StagingFileSystem& Files() { return staging_; }
    // Puts every staged file in place. False when a file could not be moved (it came
    // into use meanwhile): everything is undone then, as by Rollback.
    bool Commit();
    // True when the folder is as it was before Begin.
    bool Rollback();
    [[nodiscard]] bool RolledBack() const { return rolledBack_; }
    // The Win32 error of the first file that staging or the commit could not handle.
    [[nodiscard]] unsigned long FirstError() const { return staging_.FirstError(); }

private:
    bool FolderAboutToBeCreated(const Text& full) override;
    void FolderNotCreated(const Text& full) override;
    // A line with the folder's time, once per folder that existed before.
    void NoteFolderTime(const Text& folder, std::string& lines);

    const Text game_;
    StagingDisk& disk_;
    StagingFileSystem staging_;
    std::unique_ptr<JournalFile> journal_;
    std::mutex mutex_;  // folders are made on the walk's thread, but keep it simple
    std::set<Text> timed_;    // keys of folders whose time the journal holds
    std::set<Text> created_;  // keys of folders this install made
    bool begun_ = false;
    bool committed_ = false;
    bool rolledBack_ = false;
};
