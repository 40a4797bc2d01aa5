#include "payload/install/recovery.h"

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"

namespace {
// Why a file or folder could not be moved or removed: held by another program, or access
// denied (which an administrator's run could get past).
Problem Stuck(StagingDisk& disk, const Text& path, DiskError error = DiskError::None) {
    // A name pending deletion waits for the program that holds it.
    if (PendingDeletion(disk, path)) return {Cause::InterruptedHeld, path};
    if (error == DiskError::None) {
        // A folder that stays with nothing in it refuses this run itself; one that holds
        // something that stays is held, as far as this run can tell.
        if (disk.IsFolder(path)) error = disk.List(path).empty() ? DiskError::AccessDenied : DiskError::InUse;
        else error = disk.CheckReplaceable(path);
    }
    const bool denied = error == DiskError::AccessDenied || error == DiskError::WriteProtected;
    return {denied ? Cause::InterruptedDenied : Cause::InterruptedHeld, path};
}

void SetTimes(StagingDisk& disk, const std::vector<std::pair<Text, FileTime>>& times) {
    for (const auto& [folder, time] : times) disk.SetFolderWriteTime(folder, time);
}

// The time noted for one folder, set again.
void SetTimeOf(StagingDisk& disk, const Text& folder, const std::vector<std::pair<Text, FileTime>>& times) {
    for (const auto& [noted, time] : times)
        if (SamePathKey(noted, folder)) disk.SetFolderWriteTime(noted, time);
}

// Removes the folder unless something is in it (then it is the player's now), or it has
// since been made a link (a junction to another drive: removing it would take the game's
// way to what lies there). An empty one that stays stops the recovery: the journal stays
// for the next run.
Problem RemoveIfEmpty(StagingDisk& disk, const Text& folder) {
    if (disk.IsLink(folder)) return {};
    if (disk.RemoveFolder(folder) || !disk.IsFolder(folder) || !disk.List(folder).empty()) return {};
    return Stuck(disk, folder);
}

// The files in a folder and all below it, and its folders, the deepest first.
// A link is never walked into: what it holds lies elsewhere, and only the link would go.
void Gather(StagingDisk& disk, const Text& folder, std::vector<Text>& files, std::vector<Text>& folders) {
    for (const ListedEntry& entry : disk.ListEntries(folder)) {
        const Text path = folder + L"\\" + entry.name;
        if (entry.link) folders.push_back(path);
        else if (entry.folder) Gather(disk, path, files, folders);
        else files.push_back(path);
    }
    folders.push_back(folder);
}

// Removes what is in the staging folder, staged folders and all, then the folder: the
// files all at once, which the disk may do side by side.
Problem ClearStagingFolder(StagingDisk& disk, const Text& folder) {
    if (!disk.IsFolder(folder)) return {};
    std::vector<Text> files, folders;
    Gather(disk, folder, files, folders);
    const bool filesGone = disk.RemoveFiles(files);
    bool clear = filesGone;
    for (const Text& emptied : folders) clear = disk.RemoveFolder(emptied) && clear;
    if (clear) return {};
    for (const Text& file : files)
        if (disk.Listed(file)) return Stuck(disk, file);
    for (const Text& stayed : folders)
        if (disk.Listed(stayed)) return Stuck(disk, stayed);
    return Stuck(disk, folder);
}

// Puts every planned file back as it was before its renames, in reverse order.
Problem UndoRenames(StagingDisk& disk, const Text& gameFolder, const JournalState& state) {
    const std::vector<PlanEntry>& plan = state.plan;
    Problem first;
    const auto failed = [&](const Text& path, DiskError error) {
        if (!first) first = Stuck(disk, path, error);
    };
    for (auto entry = plan.rbegin(); entry != plan.rend(); ++entry) {
        // Staged on the volume it goes to.
        const Text stagingFolder = StagingFolderFor(state.stagingElsewhere, gameFolder, entry->finalPath);
        if (entry->folder) {
            // No staged folder: it went into place, after the one it replaces went aside.
            const Text staged = StagedFolderName(stagingFolder, entry->id);
            const Text replaced = ReplacedFolderName(stagingFolder, entry->id);
            if (!disk.IsFolder(staged) && disk.IsFolder(entry->finalPath) &&
                (!entry->hadOriginal || disk.IsFolder(replaced))) {
                if (const DiskError error = disk.Rename(entry->finalPath, staged); error != DiskError::None) {
                    failed(entry->finalPath, error);
                    continue;
                }
            }
            if (entry->hadOriginal && disk.IsFolder(replaced) && !disk.IsFolder(entry->finalPath))
                if (const DiskError error = disk.Rename(replaced, entry->finalPath); error != DiskError::None)
                    failed(replaced, error);
            continue;
        }
        const Text& target = entry->finalPath;
        const Text staged = StagedName(stagingFolder, entry->id);
        const Text backup = entry->kept ? KeptName(OwnFoldersFor(state.stagingElsewhere, gameFolder, target), *entry->kept)
                                        : BackupName(stagingFolder, entry->id);
        // No staged file: it went into place, unless the original is already back.
        if (!disk.IsFile(staged) && disk.IsFile(target) && (!entry->hadOriginal || disk.IsFile(backup))) {
            if (const DiskError error = disk.Rename(target, staged); error != DiskError::None) {
                failed(target, error);
                continue;
            }
        }
        if (disk.IsFile(backup))
            if (const DiskError error = disk.Rename(backup, target); error != DiskError::None) failed(backup, error);
    }
    return first;
}
// Puts every file an uninstall moved back where it was, in reverse order: a kept
// original into its place among the originals, a file moved aside back to its path.
Problem UndoRemoval(StagingDisk& disk, const Text& gameFolder, const JournalState& state) {
    const std::vector<RemovalStep>& steps = state.removal;
    Problem first;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        Text from, to;
        if (step->kind == RemovalStep::Kind::Back) {
            // Gone from among the originals and a file at its path: it went back.
            const Text kept = KeptName(OwnFoldersFor(state.stagingElsewhere, gameFolder, step->path), step->id);
            if (!disk.IsFile(kept) && disk.IsFile(step->path)) from = step->path, to = kept;
        } else {
            const Text aside = AsideName(StagingFolderFor(state.stagingElsewhere, gameFolder, step->path), step->id);
            if (disk.IsFile(aside) && !disk.IsFile(step->path)) from = aside, to = step->path;
        }
        if (from.empty()) continue;
        if (const DiskError error = disk.Rename(from, to); error != DiskError::None && !first)
            first = Stuck(disk, from, error);
    }
    return first;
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
// The staging folders on other volumes first, then the game folder's.
Problem ClearStagingFolders(StagingDisk& disk, const Text& gameFolder, const JournalState& state) {
    for (auto folder = state.stagingElsewhere.rbegin(); folder != state.stagingElsewhere.rend(); ++folder)
        if (Problem problem = ClearStagingFolder(disk, StagingFolderPath(*folder))) return problem;
    return ClearStagingFolder(disk, StagingFolderPath(gameFolder));
}
}  // namespace

Problem FinishFromJournal(StagingDisk& disk, const Text& gameFolder, const JournalState& state, Recovery* done) {
    Recovery ignored = Recovery::NothingToDo;
    Recovery& what = done ? *done : ignored;
    what = Recovery::NothingToDo;
    if (state.writtenByNewerBuild) {
        what = Recovery::NewerJournal;
        return {Cause::NewerInstaller, JournalPath(gameFolder)};
    }
    const Text journal = JournalPath(gameFolder);
    if (state.renamed) {
        // The renames are done: only what was moved aside (backups, or the files an
        // uninstall removes), the folders it emptied and the journal are left to go.
        if (Problem problem = ClearStagingFolders(disk, gameFolder, state)) return problem;
        for (const Text& folder : state.emptied)
            if (Problem problem = RemoveIfEmpty(disk, folder)) return problem;
        // The times before the journal goes, so that a kill leaves them to the next run;
        // the game folder's again after, as removing the journal moves it.
        SetTimes(disk, state.finalTimes);
        if (!disk.RemoveFile(journal)) return Stuck(disk, journal);
        SetTimeOf(disk, gameFolder, state.finalTimes);
        what = Recovery::Completed;
        return {};
    }
    if (Problem problem = UndoRenames(disk, gameFolder, state)) return problem;
    if (Problem problem = UndoRemoval(disk, gameFolder, state)) return problem;
    if (Problem problem = ClearStagingFolders(disk, gameFolder, state)) return problem;
    // A folder the player has put something into since stays; it is theirs now.
    for (auto folder = state.folders.rbegin(); folder != state.folders.rend(); ++folder)
        if (Problem problem = RemoveIfEmpty(disk, *folder)) return problem;
    // Last: every removal above touched some folder's time.
    SetTimes(disk, state.times);
    if (!disk.RemoveFile(journal)) return Stuck(disk, journal);
    SetTimeOf(disk, gameFolder, state.times);
    what = Recovery::RolledBack;
    return {};
}

Problem RecoverInterruptedTransaction(StagingDisk& disk, const Text& gameFolder, Recovery& done) {
    done = Recovery::NothingToDo;
    if (gameFolder.empty()) return {};
    const Text journal = JournalPath(gameFolder);
    if (disk.IsFile(journal)) {
        const auto bytes = disk.ReadWhole(journal);
        if (!bytes) return Stuck(disk, journal);
        return FinishFromJournal(disk, gameFolder, ReadJournal(*bytes), &done);
    }
    const bool leftovers = DeleteWhatEarlierUninstallsLeft(disk, gameFolder);
    if (leftovers) done = Recovery::Completed;
    // Without a journal the staging folder holds only what the journal's loss left.
    const Text stagingFolder = StagingFolderPath(gameFolder);
    if (!disk.IsFolder(stagingFolder)) return {};
    if (Problem problem = ClearStagingFolder(disk, stagingFolder)) return problem;
    done = Recovery::RolledBack;
    return {};
}
