/*
 * Looks in the player's VirtualStore for files at the same relative paths as the patch's, and asks
 * once before moving those found to the recycle bin. Only the patch's own paths are tested, so
 * other files there, such as saves, are not listed or moved.
 */
#include "actions/virtual_store_copies.h"

#include <string>
#include <vector>

#include "actions/administrator.h"
#include "actions/player_messages.h"
#include "actions/virtual_store_paths.h"
#include "actions/disk.h"
#include "platform/file_services.h"
#include "platform/framework.h"
#include "platform/shell_services.h"

namespace {

// The patch's files in the game folder, relative to it: what the record lists, or without
// one the two files every install writes.
std::vector<Text> PatchFiles(const Text& gameFolder) {
    std::vector<Text> files;
    for (const RecordedPatchFile& file : ReadFolderAsLeft(ActionsDisk(), gameFolder).files) files.push_back(file.path);
    // The + 1 steps over the leading backslash, giving patch.xp3, relative like the recorded
    // paths.
    if (files.empty()) files = {game_files::kPatchArchive + 1, game_files::kLauncherFile + 1};
    return files;
}

// At most this many are named one by one; the rest are counted.
constexpr size_t kNamedAtMost = 10;

// `skip` characters are cut from the front of each path. With 12 paths, ten are named and the last
// line says 12, the total, not the 2 left out.
Text Listed(const std::vector<Text>& paths, size_t skip) {
    Text lines;
    for (size_t i = 0; i < paths.size() && i < kNamedAtMost; ++i) lines += paths[i].substr(skip) + L"\r\n";
    if (paths.size() > kNamedAtMost)
        lines += virtual_store_text::kMoreBefore + std::to_wstring(paths.size()) + virtual_store_text::kMoreAfter;
    return lines;
}

}  // namespace

void OfferToRecycleVirtualStoreCopies(const Text& gameFolder) {
    if (IsHandedOverRun()) return;
    const Text localAppData = SpecialFolder(kSpecialFolderLocalAppData);
    if (localAppData.empty()) return;
    const Text store = localAppData + L"VirtualStore";
    const Text folder = VirtualStoreFolderFor(store, gameFolder);
    std::vector<Text> found;
    for (const Text& path : VirtualStorePathsOf(store, gameFolder, PatchFiles(gameFolder)))
        if (FileExists(path)) found.push_back(path);
    if (found.empty()) return;
    using namespace virtual_store_text;
    // The folder is shown once, so its length plus the separator is cut from each path.
    const Text text = kFound + folder + L"\r\n" + Listed(found, folder.size() + 1) + kAsk;
    if (ShowMessageBox(text, kBoxWarningYesNo, kTitle) != MessageBoxResult::Yes) return;
    if (!MoveToRecycleBin(found)) ShowMessageBox(kNotMoved + Listed(found, 0), kBoxWarningOk, kTitle);
}
