#pragma once
// The installer's own names in a game folder, and the layout inside its folders. Each
// begins with ~tvc~, which no member may have (the walk refuses such a level), so no
// member can overwrite one or be taken for one.
//   ~tvc~journal                 the journal of an install or uninstall (docs/transaction.md)
//   ~tvc~record                  the install record (install/install_record.h)
//   ~tvc~originals\p<n>\o<kept>  the game files the installs replaced, kept for good
//   ~tvc~stage\p<n>\s<id>        a staged file (install/staging_file_system.h)
//   ~tvc~stage\p<n>\b<id>        the original it replaces, while the commit runs
//   ~tvc~stage\p<n>\a<id>        a file an uninstall moves aside until it goes for good
//   ~tvc~stage\d<id>             a staged folder, with all in it
//   ~tvc~stage\e<id>             the folder that staged folder replaces, while the commit runs
//   ~tvc~write-probe             made and removed at once, to learn whether the folder takes a
//                                new file from this run (the administrator's offer)
//   ~tvc~removing<i>             a file that earlier builds' uninstalls of a folder without
//                                a record moved aside, left by one that was killed; recovery
//                                deletes it (install/recovery.h)
// Files share bucket folders p<n> of a few each (n: the number over the bucket size):
// under Wine every new name costs a read of its whole folder, so one flat folder of
// thousands would make an install over an existing one quadratic.
#include <cstdint>
#include <string_view>

#include "payload/extract/paths.h"
#include "platform/text.h"

inline constexpr std::wstring_view kReservedPrefix = L"~tvc~";

// Whether a level of a path begins with the prefix, in any letter case.
[[nodiscard]] inline bool HasReservedPrefix(std::wstring_view level) {
    if (level.size() < kReservedPrefix.size()) return false;
    for (std::size_t i = 0; i < kReservedPrefix.size(); ++i)
        if (FoldCase(level[i]) != FoldCase(kReservedPrefix[i])) return false;
    return true;
}

// In the game folder.
[[nodiscard]] Text JournalPath(const Text& gameFolder);
[[nodiscard]] Text RecordPath(const Text& gameFolder);
[[nodiscard]] Text StagingFolderPath(const Text& gameFolder);
[[nodiscard]] Text KeptFolderPath(const Text& gameFolder);
[[nodiscard]] Text WriteProbePath(const Text& gameFolder);
// Those earlier builds moved the patch and the launcher only: i is 0 or 1.
inline constexpr std::size_t kRemovingNames = 2;
[[nodiscard]] Text RemovingName(const Text& gameFolder, std::size_t i);

// Among the kept originals.
inline constexpr std::uint32_t kKeptPerBucket = 128;
[[nodiscard]] Text KeptBucket(const Text& gameFolder, std::uint32_t kept);
[[nodiscard]] Text KeptName(const Text& gameFolder, std::uint32_t kept);

// In the staging folder.
inline constexpr std::uint32_t kStagedPerBucket = 128;
[[nodiscard]] Text StagedBucket(const Text& stagingFolder, std::uint32_t id);
[[nodiscard]] Text StagedName(const Text& stagingFolder, std::uint32_t id);
[[nodiscard]] Text BackupName(const Text& stagingFolder, std::uint32_t id);
[[nodiscard]] Text AsideName(const Text& stagingFolder, std::uint32_t id);
[[nodiscard]] Text StagedFolderName(const Text& stagingFolder, std::uint32_t id);
[[nodiscard]] Text ReplacedFolderName(const Text& stagingFolder, std::uint32_t id);
