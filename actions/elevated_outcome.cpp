#include "actions/elevated_outcome.h"

#include "actions/game_folder.h"
#include "actions/player_messages.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/install_record.h"

namespace {
// The record's entry for the launcher, when the folder holds a record this build reads.
std::optional<RecordedFile> RecordedLauncher(StagingDisk& disk, const Text& folder) {
    const std::optional<std::string> bytes = disk.ReadWhole(RecordPath(folder));
    if (!bytes) return std::nullopt;
    const std::optional<InstallRecord> record = ParseRecord(*bytes);
    if (!record) return std::nullopt;
    const RecordedFile* launcher = record->FindFile(Text(game_files::kLauncherFile + 1));
    if (!launcher) return std::nullopt;
    return *launcher;
}
}  // namespace

FolderAfterElevatedRun ReadFolderAfterElevatedRun(StagingDisk& disk, HandedOverAction action, const Text& folder,
                                                  const WrittenLauncher& launcher) {
    FolderAfterElevatedRun after;
    after.journalLeft = disk.IsFile(JournalPath(folder));
    const std::optional<RecordedFile> recorded = RecordedLauncher(disk, folder);
    if (action == HandedOverAction::Uninstall) {
        // A record this build cannot read stays after an uninstall, which then went without it.
        after.showsTheWork = !recorded && !disk.IsFile(InGameFolder(folder, game_files::kLauncherFile));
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
