#include "actions/elevated_outcome.h"

#include "actions/game_folder.h"
#include "actions/player_messages.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/install_record.h"

FolderAfterElevatedRun ReadFolderAfterElevatedRun(StagingDisk& disk, HandedOverAction action, const Text& folder,
                                                  const WrittenLauncher& launcher) {
    FolderAfterElevatedRun after;
    after.journalLeft = disk.IsFile(JournalPath(folder));
    const Text recordPath = RecordPath(folder);
    if (action == HandedOverAction::Uninstall) {
        after.showsTheWork = !disk.IsFile(recordPath) && !disk.IsFile(InGameFolder(folder, game_files::kLauncherFile));
        return after;
    }
    const std::optional<std::string> bytes = disk.ReadWhole(recordPath);
    if (!bytes) return after;
    const std::optional<InstallRecord> record = ParseRecord(*bytes);
    if (!record) return after;
    const RecordedFile* recorded = record->FindFile(Text(game_files::kLauncherFile + 1));
    after.showsTheWork = recorded && recorded->size == launcher.size && recorded->crc == launcher.crc;
    return after;
}

ElevatedEnd JudgeElevatedEnd(unsigned long exitCode, const FolderAfterElevatedRun& folder) {
    const auto is = [exitCode](int code) { return exitCode == static_cast<unsigned long>(code); };
    if (is(elevated_exit::kDone) && !folder.journalLeft && folder.showsTheWork) return ElevatedEnd::Done;
    if (is(elevated_exit::kFailed) || is(elevated_exit::kBusy)) return ElevatedEnd::Told;
    return folder.journalLeft ? ElevatedEnd::Unfinished : ElevatedEnd::NothingLeft;
}
