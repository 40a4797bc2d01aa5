#include "payload/install/remove_together.h"

#include <utility>

#include "payload/extract/reserved_names.h"

Removal RemoveTogether(const Text& gameFolder, const std::vector<Text>& files, StagingDisk& disk) {
    std::vector<std::pair<Text, Text>> moved;  // from, aside
    for (const Text& file : files) {
        if (!disk.IsFile(file)) continue;
        const Text aside = RemovingName(gameFolder, moved.size());
        // One left by an uninstall that was killed before it deleted what it had moved.
        if (disk.IsFile(aside) && !disk.RemoveFile(aside)) return {false, aside, DiskError::InUse};
        if (const DiskError error = disk.Rename(file, aside); error != DiskError::None) {
            for (auto back = moved.rbegin(); back != moved.rend(); ++back)
                static_cast<void>(disk.Rename(back->second, back->first));  // it moved, so it moves back
            return {false, file, error};
        }
        moved.emplace_back(file, aside);
    }
    // Moved under names of our own: a removal that still fails leaves the file only under
    // that name, and the patch is uninstalled all the same.
    for (const auto& [file, aside] : moved) static_cast<void>(disk.RemoveFile(aside));
    return {true, {}, DiskError::None};
}
