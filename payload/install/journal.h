#pragma once
// The install journal: a file in the game folder that is on disk before what it
// announces is done, so that the next run can finish what a killed install left (the
// undo, or the clean-up after the renames). This module alone writes and reads it.
//
// The format (install/format_lines.h; a line cut short by a kill is not taken):
//   tovela-chs-journal 1
//   T <ticks> <folder>       the folder's last-write time, restored by an undo
//   D <folder>               a folder about to be made ...
//   d <folder>               ... that then was not made
//   P <id> <0|1> <path>      staged file p<n>\s<id> goes to path; 1: the file there moves
//                            to p<n>\b<id> beside it (the layout: extract/reserved_names.h)
//   F <id> <path>            staged folder d<id>, with all in it, goes to path
//   S <id> <path>            the same over a folder that earlier installs made with all in
//                            it: that folder moves to e<id> in the staging folder first
//   O <id> <kept> <path>     staged file p<n>\s<id> goes to path; the original there is
//                            kept for good as ~tvc~originals\p<m>\o<kept> (install/install_record.h)
// An uninstall's plan:
//   A <id> <path>            the file at path moves aside, to p<n>\a<id>
//   B <kept> <path>          the kept original o<kept> goes back to path
//   X <folder>               once the renames are done: removed if it is empty
//   Y <ticks> <folder>       once the renames are done: the folder's time from before the
//                            first install
//   C                        every rename is done: only the clean-up is left
// The lines of the commit's plan reach the disk in one write, before its first rename.
// A new kind of line, or a changed meaning, raises the version in the first line.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "payload/extract/reserved_names.h"
#include "payload/zip/archive_source.h"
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
    std::vector<PlanEntry> plan;
    std::vector<RemovalStep> removal;
    std::vector<Text> emptied;  // removed once the renames are done, if empty, in this order
    std::vector<std::pair<Text, FileTime>> finalTimes;  // set once the renames are done
    bool renamed = false;       // every rename of the plan was done
    // A newer installer's journal (a higher version, or a kind of line this build does
    // not know): not this build's to finish. Nothing else is filled in then.
    bool writtenByNewerBuild = false;
};

// A journal without its first line was cut short before anything was changed: it
// reads as an empty state, as does one whose first line is not a journal's.
[[nodiscard]] JournalState ReadJournal(std::string_view bytes);

// The lines, each with its line end.
namespace journal_line {
[[nodiscard]] std::string Header();
[[nodiscard]] std::string FolderTime(const Text& folder, FileTime time);
[[nodiscard]] std::string FolderAboutToBeMade(const Text& folder);
[[nodiscard]] std::string FolderNotMade(const Text& folder);
[[nodiscard]] std::string Planned(const PlanEntry& entry);
[[nodiscard]] std::string Planned(const RemovalStep& step);
[[nodiscard]] std::string RemoveIfEmpty(const Text& folder);
[[nodiscard]] std::string FinalFolderTime(const Text& folder, FileTime time);
[[nodiscard]] std::string Renamed();
}  // namespace journal_line
