/*
 * Creates missing folders one level at a time, outermost first. Each level is cut just after its
 * backslash, so Exists is asked about a folder and a file of the same name does not count.
 */
#include "payload/extract/folder_chain.h"

#include "payload/extract/member_names.h"

bool CreateFolderChain(FileSystem& fs, const Text& path) {
    const Text copy = WithTrailingBackslash(path);
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != L'\\') continue;
        const Text level = copy.substr(0, i + 1);
        if (!fs.Exists(level) && !fs.CreateFolder(level)) return false;
    }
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
