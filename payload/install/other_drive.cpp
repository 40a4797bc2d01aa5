/*
 * Walks down from the game folder and returns the first level on another volume.
 */
#include "payload/install/other_drive.h"

#include "platform/path_rules.h"

Text FolderOnOtherDrive(StagingDisk& disk, const Text& gameFolder, const Text& folder) {
    if (!IsInsideFolder(folder, WithTrailingBackslash(gameFolder), false) || disk.OnSameVolume(gameFolder, folder))
        return {};
    const std::size_t top = WithTrailingBackslash(gameFolder).size();
    // For C:\G and C:\G\a\b the levels asked about are C:\G\a, then C:\G\a\b, which ends at size()
    // without a backslash.
    for (std::size_t end = top; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != L'\\') continue;
        const Text level = folder.substr(0, end);
        if (!disk.OnSameVolume(gameFolder, level)) return level;
    }
    return folder;
}
