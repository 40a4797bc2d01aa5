#include "payload/install/recovery.h"

#include "payload/extract/reserved_names.h"

namespace {
// The files in a folder and all below it, and its folders, the deepest first.
void Gather(StagingDisk& disk, const Text& folder, std::vector<Text>& files, std::vector<Text>& folders) {
    for (const ListedEntry& entry : disk.ListEntries(folder)) {
        const Text path = folder + L"\\" + entry.name;
        if (entry.folder) Gather(disk, path, files, folders);
        else files.push_back(path);
    }
    folders.push_back(folder);
}

// Removes what is in the staging folder, staged folders and all, then the folder: the
// files all at once, which the disk may do side by side.
bool ClearStagingFolder(StagingDisk& disk, const Text& folder) {
    if (!disk.IsFolder(folder)) return true;
    std::vector<Text> files, folders;
    Gather(disk, folder, files, folders);
    bool clear = disk.RemoveFiles(files);
    for (const Text& emptied : folders) clear = disk.RemoveFolder(emptied) && clear;
    return clear;
}

// Puts every planned file back as it was before its renames, in reverse order.
bool UndoRenames(StagingDisk& disk, const Text& gameFolder, const std::vector<PlanEntry>& plan) {
    const Text stagingFolder = StagingFolderPath(gameFolder);
    bool undone = true;
    for (auto entry = plan.rbegin(); entry != plan.rend(); ++entry) {
        if (entry->folder) {
            // No staged folder: it went into place, after the one it replaces went aside.
            const Text staged = StagedFolderName(stagingFolder, entry->id);
            const Text replaced = ReplacedFolderName(stagingFolder, entry->id);
            if (!disk.IsFolder(staged) && disk.IsFolder(entry->finalPath) &&
                (!entry->hadOriginal || disk.IsFolder(replaced)) &&
                disk.Rename(entry->finalPath, staged) != DiskError::None) {
                undone = false;
                continue;
            }
            if (entry->hadOriginal && disk.IsFolder(replaced) && !disk.IsFolder(entry->finalPath) &&
                disk.Rename(replaced, entry->finalPath) != DiskError::None)
                undone = false;
            continue;
        }
        const Text staged = StagedName(stagingFolder, entry->id);
        const Text backup = entry->kept ? KeptName(gameFolder, *entry->kept) : BackupName(stagingFolder, entry->id);
        const Text& target = entry->finalPath;
        // No staged file: it went into place, unless the original is already back.
        if (!disk.IsFile(staged) && disk.IsFile(target) && (!entry->hadOriginal || disk.IsFile(backup)) &&
            disk.Rename(target, staged) != DiskError::None) {
            undone = false;
            continue;
        }
        if (disk.IsFile(backup) && disk.Rename(backup, target) != DiskError::None) undone = false;
    }
    return undone;
}
// Puts every file an uninstall moved back where it was, in reverse order: a kept
// original into its place among the originals, a file moved aside back to its path.
bool UndoRemoval(StagingDisk& disk, const Text& gameFolder, const std::vector<RemovalStep>& steps) {
    const Text stagingFolder = StagingFolderPath(gameFolder);
    bool undone = true;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == RemovalStep::Kind::Back) {
            // Gone from among the originals and a file at its path: it went back.
            const Text kept = KeptName(gameFolder, step->id);
            if (!disk.IsFile(kept) && disk.IsFile(step->path) && disk.Rename(step->path, kept) != DiskError::None)
                undone = false;
        } else {
            const Text aside = AsideName(stagingFolder, step->id);
            if (disk.IsFile(aside) && !disk.IsFile(step->path) && disk.Rename(aside, step->path) != DiskError::None)
                undone = false;
        }
    }
    return undone;
}
// Earlier builds uninstalled a folder without a record by moving the patch and the
// launcher aside under names of their own, then deleting them; killed in between, they
// left those files. They were on their way out: they go now. One that still cannot be
// deleted stays under that name, as those builds left it.
bool DeleteWhatEarlierUninstallsLeft(StagingDisk& disk, const Text& gameFolder) {
    bool found = false;
    for (std::size_t i = 0; i < kRemovingNames; ++i) {
        const Text left = RemovingName(gameFolder, i);
        if (!disk.IsFile(left)) continue;
        found = true;
        static_cast<void>(disk.RemoveFile(left));
    }
    return found;
}
}  // namespace

Recovery FinishFromJournal(StagingDisk& disk, const Text& gameFolder, const JournalState& state) {
    if (state.writtenByNewerBuild) return Recovery::NewerJournal;
    const Text stagingFolder = StagingFolderPath(gameFolder);
    const Text journal = JournalPath(gameFolder);
    if (state.renamed) {
        // The renames are done: only what was moved aside (backups, or the files an
        // uninstall removes), the folders it emptied and the journal are left to go.
        if (!ClearStagingFolder(disk, stagingFolder)) return Recovery::Failed;
        for (const Text& folder : state.emptied) static_cast<void>(disk.RemoveFolder(folder));
        if (!disk.RemoveFile(journal)) return Recovery::Failed;
        for (const auto& [folder, time] : state.finalTimes) disk.SetFolderWriteTime(folder, time);
        return Recovery::Completed;
    }
    if (!UndoRenames(disk, gameFolder, state.plan) || !UndoRemoval(disk, gameFolder, state.removal))
        return Recovery::Failed;
    if (!ClearStagingFolder(disk, stagingFolder)) return Recovery::Failed;
    // A folder the player has put something into since stays; it is theirs now.
    for (auto folder = state.folders.rbegin(); folder != state.folders.rend(); ++folder)
        static_cast<void>(disk.RemoveFolder(*folder));
    if (!disk.RemoveFile(journal)) return Recovery::Failed;
    // Last: every removal above touched some folder's time.
    for (const auto& [folder, time] : state.times) disk.SetFolderWriteTime(folder, time);
    return Recovery::RolledBack;
}

Recovery RecoverInterruptedTransaction(const Text& gameFolder, StagingDisk& disk) {
    if (gameFolder.empty()) return Recovery::NothingToDo;
    const Text journal = JournalPath(gameFolder);
    if (disk.IsFile(journal)) {
        const auto bytes = disk.ReadWhole(journal);
        if (!bytes) return Recovery::Failed;
        return FinishFromJournal(disk, gameFolder, ReadJournal(*bytes));
    }
    const bool leftovers = DeleteWhatEarlierUninstallsLeft(disk, gameFolder);
    // Without a journal the staging folder holds only what the journal's loss left.
    const Text stagingFolder = StagingFolderPath(gameFolder);
    if (!disk.IsFolder(stagingFolder)) return leftovers ? Recovery::Completed : Recovery::NothingToDo;
    return ClearStagingFolder(disk, stagingFolder) ? Recovery::RolledBack : Recovery::Failed;
}
