#include "payload/install/long_path.h"

namespace {
bool LevelsSurviveLongForm(const Text& path, std::size_t from) {
    std::size_t start = from;
    // Runs one past the end so that the last level is checked too; an empty one there is just a
    // trailing backslash.
    for (std::size_t i = from; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\') {
            if (path[i] == L'/') return false;
            continue;
        }
        const Text level = path.substr(start, i - start);
        if (level.empty() && i < path.size()) return false;  // "a\\b"
        if (level == L"." || level == L"..") return false;
        if (!level.empty() && (level.back() == L'.' || level.back() == L' ')) return false;
        start = i + 1;
    }
    return true;
}
}  // namespace

Text LongPathForm(const Text& full) {
    if (full.size() < kLongFormFrom) return full;
    if (full.rfind(L"\\\\?\\", 0) == 0) return full;
    const bool drive = full.size() > 3 && IsDrivePath(full);
    const bool network = IsSharePath(full);
    if (drive && LevelsSurviveLongForm(full, 3)) return L"\\\\?\\" + full;
    if (network && LevelsSurviveLongForm(full, 2)) return L"\\\\?\\UNC\\" + full.substr(2);
    return full;
}

LongPathFiles::LongPathFiles(FileSystem& inner, const Text& stagingFolder) : inner_(inner) {
    const Text key = PathKey(stagingFolder);
    stagingLevel_ = key.substr(key.find_last_of(L'\\'));
}

Text LongPathFiles::Long(const Text& path) const {
    if (path.size() < kLongFormFrom) return path;  // the long form would be the same
    // Only what lies inside a staging folder (the game folder's, or one on another volume,
    // in a folder the player moved there): elsewhere the walk's own limits hold. No member
    // has a level of that name.
    const Text key = PathKey(path);
    const std::size_t at = key.find(stagingLevel_);
    const std::size_t end = at + stagingLevel_.size();
    const bool staged = at != Text::npos && (end == key.size() || IsSeparator(key[end]));
    return staged ? LongPathForm(path) : path;
}
