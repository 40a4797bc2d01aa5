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

void CreateRelativeFolders(FileSystem& fs, const Text& outputPath, const Text& currentDirectory) {
    if (outputPath.empty()) return;
    const bool rooted = outputPath[0] == L'\\' || outputPath[0] == L'/' ||
                        (outputPath.size() > 1 && outputPath[1] == L':');
    if (rooted || outputPath.find(L"../") != Text::npos || outputPath.find(L"..\\") != Text::npos) return;
    Text base = currentDirectory;
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    for (std::size_t i = 0; i < outputPath.size(); ++i) {
        if (outputPath[i] != L'\\' && outputPath[i] != L'/') continue;
        const Text folder = base + outputPath.substr(0, i);
        if (!fs.Exists(folder)) fs.CreateFolder(folder);
    }
}
