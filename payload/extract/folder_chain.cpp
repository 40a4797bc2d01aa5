#include "payload/extract/folder_chain.h"

#include <vector>

#include "payload/extract/member_names.h"

bool CreateFolderChain(FileSystem& fs, const Text& path) {
    const Text copy = WithTrailingBackslash(path);
    std::vector<std::size_t> ends;  // of each level, outermost first
    for (std::size_t i = 0; i < copy.size(); ++i)
        if (copy[i] == L'\\') ends.push_back(i + 1);
    // Made only below the deepest level that exists: the levels of a path's root ("\\",
    // "\\?\", "\\server\") are no folders, and asking for them fails.
    std::size_t first = 0;
    for (std::size_t k = ends.size(); k-- > 0;) {
        if (fs.Exists(copy.substr(0, ends[k]))) {
            first = k + 1;
            break;
        }
    }
    for (std::size_t k = first; k < ends.size(); ++k)
        if (!fs.CreateFolder(copy.substr(0, ends[k]))) return false;
    return true;
}

bool CreateMemberFolders(FileSystem& fs, const Text& target, const Text& targetFull, const Text& outputPath,
                         std::set<Text>& known) {
    // For the target C:\App this is 7, the index of the first character after C:\App\.
    const std::size_t below = WithTrailingBackslash(target).size();
    const std::size_t last = outputPath.find_last_of(L'\\');
    if (last == Text::npos || last < below) return true;  // directly in the target
    if (known.count(outputPath.substr(0, last + 1))) return true;
    for (std::size_t i = below; i <= last; ++i) {
        if (outputPath[i] != L'\\') continue;
        const Text level = outputPath.substr(0, i + 1);
        if (known.count(level)) continue;
        Text full;
        // "." levels may name the target itself; ".." never passed the name check.
        if (!fs.FullPath(level, full) || !IsInsideFolder(full, targetFull, true)) return false;
        if (!fs.Exists(level) && !fs.CreateFolder(level)) return false;
        known.insert(level);
    }
    return true;
}
