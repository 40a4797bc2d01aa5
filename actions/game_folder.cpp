#include "actions/game_folder.h"

namespace {
// U+3000 is the space a Chinese input method types.
bool IsWhiteSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\x3000'; }

Text Trimmed(const Text& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

Text Unquoted(const Text& text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
    return text;
}

// "C:\" and "\\?\C:\" keep theirs: without it they would name the current folder of C:.
Text WithoutTrailingBackslashes(Text path) {
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' && path[path.size() - 2] != L'\\')
        path.pop_back();
    return path;
}
}  // namespace

Text GameFolderFromBox(const Text& typed, FullPathFunction fullPath) {
    const Text folder = Unquoted(Trimmed(typed));
    if (folder.empty()) return L"";
    const Text full = fullPath(folder);
    // A path Windows cannot make full names no folder; the check for the game says so.
    return full.empty() ? folder : WithoutTrailingBackslashes(full);
}

Text InGameFolder(const Text& folder, std::wstring_view file) {
    if (!folder.empty() && folder.back() == L'\\' && !file.empty() && file.front() == L'\\') file.remove_prefix(1);
    return folder + Text(file);
}
