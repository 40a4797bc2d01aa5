/*
 * Builds the paths of the installer's own files and folders below the game folder. All start with
 * the reserved prefix, which DecodeMemberName refuses in any level of a member's name, so no
 * member can land on them. The functions only compose text and never touch the disk; the same
 * number gives the same path each time.
 */
#include "payload/extract/reserved_names.h"

#include <string>

namespace {
Text Reserved(const Text& gameFolder, std::wstring_view name) {
    return WithTrailingBackslash(gameFolder) + Text(kReservedPrefix) + Text(name);
}

// Adds the backslash itself, so `folder` must not end in one.
Text Numbered(const Text& folder, wchar_t letter, std::uint32_t number) {
    return folder + L"\\" + letter + std::to_wstring(number);
}
}  // namespace

Text JournalPath(const Text& gameFolder) { return Reserved(gameFolder, L"journal"); }
Text RecordPath(const Text& gameFolder) { return Reserved(gameFolder, L"record"); }
Text StagingFolderPath(const Text& gameFolder) { return Reserved(gameFolder, L"stage"); }
Text KeptFolderPath(const Text& gameFolder) { return Reserved(gameFolder, L"originals"); }
Text WriteProbePath(const Text& gameFolder) { return Reserved(gameFolder, L"write-probe"); }
Text RemovingName(const Text& gameFolder, std::size_t i) {
    return Reserved(gameFolder, L"removing" + std::to_wstring(i));
}

// Integer division puts kKeptPerBucket consecutive numbers in one folder: 0 to kKeptPerBucket - 1
// go to "p0", the next one to "p1".
Text KeptBucket(const Text& gameFolder, std::uint32_t kept) {
    return Numbered(KeptFolderPath(gameFolder), L'p', kept / kKeptPerBucket);
}
// Carries the whole number, not the remainder, so names stay unique across buckets.
Text KeptName(const Text& gameFolder, std::uint32_t kept) { return Numbered(KeptBucket(gameFolder, kept), L'o', kept); }

Text StagedBucket(const Text& stagingFolder, std::uint32_t id) {
    return Numbered(stagingFolder, L'p', id / kStagedPerBucket);
}
// Staged, backup and aside names of one id share a bucket; only the letter keeps them apart.
Text StagedName(const Text& stagingFolder, std::uint32_t id) { return Numbered(StagedBucket(stagingFolder, id), L's', id); }
Text BackupName(const Text& stagingFolder, std::uint32_t id) { return Numbered(StagedBucket(stagingFolder, id), L'b', id); }
Text AsideName(const Text& stagingFolder, std::uint32_t id) { return Numbered(StagedBucket(stagingFolder, id), L'a', id); }
// These folders lie directly in the staging folder, beside the "p" buckets.
Text StagedFolderName(const Text& stagingFolder, std::uint32_t id) { return Numbered(stagingFolder, L'd', id); }
Text ReplacedFolderName(const Text& stagingFolder, std::uint32_t id) { return Numbered(stagingFolder, L'e', id); }
