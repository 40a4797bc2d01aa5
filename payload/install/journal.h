#pragma once
// The journal of an install or uninstall: a file in the game folder that is on disk
// before what it announces is done, so that the next run can finish what a killed one
// left. This module alone reads it and spells its lines; its format, with its version,
// and what each line means to the recovery: docs/transaction.md ("The files").
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "payload/extract/reserved_names.h"
#include "platform/file_time.h"
#include "platform/text.h"

// One rename of the commit's plan.
struct PlanEntry {
    std::uint32_t id = 0;
    bool folder = false;       // a staged folder rather than a file
    bool hadOriginal = false;  // the file (or folder) at finalPath moves aside first
    Text finalPath;
    std::optional<std::uint32_t> kept;  // the original is kept for good, under this number
};

// One rename of an uninstall.
struct RemovalStep {
    enum class Kind { Aside, Back } kind = Kind::Aside;
    std::uint32_t id = 0;  // Aside: where in the staging folder; Back: the kept original
    Text path;
};

// What a journal says, read back.
struct JournalState {
    std::vector<std::pair<Text, FileTime>> times;
    std::vector<Text> folders;  // made by the install, in the order made
    // Folders on other volumes that hold a staging folder of their own, in the order made.
    std::vector<Text> stagingElsewhere;
    std::vector<PlanEntry> plan;
    std::vector<RemovalStep> removal;
    std::vector<Text> emptied;  // removed once the renames are done, if empty, in this order
    std::vector<std::pair<Text, FileTime>> finalTimes;  // set once the renames are done
    bool renamed = false;       // every rename of the plan was done
    // A newer installer's journal (a higher version, or a kind of line this build does
    // not know): not this build's to finish. Nothing else is filled in then.
    bool writtenByNewerBuild = false;
};

// The state of a transaction whose renames are all done: what is left is the clean-up,
// the folders it emptied removed if empty and the folders' times set. Made here alone.
[[nodiscard]] JournalState RenamesDone(std::vector<Text> emptied, std::vector<std::pair<Text, FileTime>> finalTimes,
                                       std::vector<Text> stagingElsewhere = {});

// The folder whose own staging and originals folders hold what a transaction moves for
// `path`: the deepest of the folders on other volumes (`elsewhere`) that holds it, or the
// game folder.
[[nodiscard]] Text OwnFoldersFor(const std::vector<Text>& elsewhere, const Text& gameFolder, const Text& path);
[[nodiscard]] inline Text StagingFolderFor(const std::vector<Text>& elsewhere, const Text& gameFolder, const Text& path) {
    return StagingFolderPath(OwnFoldersFor(elsewhere, gameFolder, path));
}

// A journal without its first line was cut short before anything was changed: it
// reads as an empty state, as does one whose first line is not a journal's.
[[nodiscard]] JournalState ReadJournal(std::string_view bytes);

// The lines, each with its line end.
namespace journal_line {
// Of the version that knows staging folders on other volumes only for a journal with one.
[[nodiscard]] std::string Header(bool stagingElsewhere = false);
[[nodiscard]] std::string FolderTime(const Text& folder, FileTime time);
[[nodiscard]] std::string FolderAboutToBeMade(const Text& folder);
[[nodiscard]] std::string FolderNotMade(const Text& folder);
[[nodiscard]] std::string StagingElsewhere(const Text& folder);
[[nodiscard]] std::string Planned(const PlanEntry& entry);
[[nodiscard]] std::string Planned(const RemovalStep& step);
[[nodiscard]] std::string RemoveIfEmpty(const Text& folder);
[[nodiscard]] std::string FinalFolderTime(const Text& folder, FileTime time);
[[nodiscard]] std::string Renamed();
}  // namespace journal_line
