#include "actions/virtual_store_paths.h"

#include "platform/path_rules.h"

Text VirtualStoreFolderFor(const Text& virtualStore, const Text& gameFolder) {
    if (virtualStore.empty() || !DriveLetterOf(gameFolder)) return L"";
    // The path after "X:", in whichever form it came.
    const size_t colon = gameFolder.find(L':');
    return WithoutTrailingBackslashes(WithoutTrailingBackslashes(virtualStore) + gameFolder.substr(colon + 1));
}

std::vector<Text> VirtualStorePathsOf(const Text& virtualStore, const Text& gameFolder,
                                      const std::vector<Text>& members) {
    const Text folder = VirtualStoreFolderFor(virtualStore, gameFolder);
    std::vector<Text> paths;
    if (folder.empty()) return paths;
    for (const Text& member : members) {
        // A member path is the record's own (no ".." level can be in it); a leading
        // backslash would not change where it is.
        const size_t start = member.find_first_not_of(L'\\');
        if (start == Text::npos) continue;
        paths.push_back(folder + L"\\" + member.substr(start));
    }
    return paths;
}
