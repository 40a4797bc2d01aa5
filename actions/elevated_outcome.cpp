#include "actions/elevated_outcome.h"

#include "actions/player_messages.h"
#include "platform/path_rules.h"

FolderAfterElevatedRun ReadFolderAfterElevatedRun(StagingDisk& disk, HandedOverAction action, const Text& folder,
                                                  const WrittenLauncher& launcher) {
    const FolderAsLeft left = ReadFolderAsLeft(disk, folder);
    const RecordedPatchFile* recorded = nullptr;
    for (const RecordedPatchFile& file : left.files)
        if (SamePathKey(file.path, game_files::kLauncherFile + 1)) recorded = &file;
    FolderAfterElevatedRun after;
    after.journalLeft = left.journalLeft;
    if (action == HandedOverAction::Uninstall) {
        // A record this build cannot read stays after an uninstall, which then went without it.
        after.showsTheWork = !recorded && !disk.IsFile(InFolder(folder, game_files::kLauncherFile));
        return after;
    }
    after.showsTheWork = recorded && recorded->size == launcher.size && recorded->crc == launcher.crc;
    return after;
}

ElevatedEnd JudgeElevatedEnd(unsigned long exitCode, const FolderAfterElevatedRun& folder) {
    const auto is = [exitCode](int code) { return exitCode == static_cast<unsigned long>(code); };
    if (is(elevated_exit::kDone) && !folder.journalLeft && folder.showsTheWork) return ElevatedEnd::Done;
    if (is(elevated_exit::kFailed) || is(elevated_exit::kBusy)) return ElevatedEnd::Told;
    return folder.journalLeft ? ElevatedEnd::Unfinished : ElevatedEnd::NothingLeft;
}
