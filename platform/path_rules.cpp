#include "platform/path_rules.h"

#include <cwctype>

Text WithTrailingBackslash(Text folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

Text WithoutTrailingSeparators(Text path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

Text ParentFolder(const Text& full) {
    const std::size_t cut = full.find_last_of(L"\\/");
    if (cut == Text::npos) return {};
    return full.substr(0, (cut == 2 && full[1] == L':') ? cut + 1 : cut);
}

wchar_t FoldCase(wchar_t c) noexcept {
    // The same answer as towupper's for ASCII, without its locale: paths are folded
    // several times per member, and the library call costs about 16 ns a character.
    if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
    return static_cast<wchar_t>(std::towupper(c));
}

Text PathKey(const Text& full) {
    Text key = WithoutTrailingSeparators(full);
    for (wchar_t& c : key) c = FoldCase(c);
    return key;
}

bool SamePathKey(std::wstring_view a, std::wstring_view b) noexcept {
    while (a.size() > 1 && IsSeparator(a.back())) a.remove_suffix(1);
    while (b.size() > 1 && IsSeparator(b.back())) b.remove_suffix(1);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool IsInsideFolder(std::wstring_view full, std::wstring_view folder, bool mayEqual) {
    if (folder.empty()) return false;
    // The folder with a backslash at its end, as WithTrailingBackslash gives it, without
    // making it: asked for every member.
    const std::size_t prefixSize = SizeWithTrailingBackslash(folder);
    const bool backslashAdded = prefixSize > folder.size();
    if (mayEqual && full.substr(0, folder.size()) == folder &&
        (full.size() == folder.size() || (backslashAdded && full.size() == prefixSize && full.back() == L'\\')))
        return true;
    if (full.size() <= prefixSize) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (FoldCase(full[i]) != FoldCase(folder[i])) return false;
    return !backslashAdded || full[folder.size()] == L'\\';
}

namespace {
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// U+3000 is the space a Chinese input method types.
bool IsWhiteSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\x3000'; }
}  // namespace

bool IsDrivePath(std::wstring_view path) noexcept {
    return path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

bool IsSharePath(std::wstring_view path) noexcept {
    return path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'?' &&
           path[2] != L'.';
}

bool IsDriveRoot(std::wstring_view path) noexcept { return path.size() == 3 && IsDrivePath(path); }

Text WithoutTrailingBackslashes(Text path) {
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' && path[path.size() - 2] != L'\\')
        path.pop_back();
    return path;
}

Text FolderAsTyped(const Text& typed) {
    std::size_t begin = 0, end = typed.size();
    while (begin < end && IsWhiteSpace(typed[begin])) ++begin;
    while (end > begin && IsWhiteSpace(typed[end - 1])) --end;
    Text folder = typed.substr(begin, end - begin);
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    return folder;
}

Text InFolder(const Text& folder, std::wstring_view file) {
    if (!folder.empty() && folder.back() == L'\\' && !file.empty() && file.front() == L'\\') file.remove_prefix(1);
    if (!folder.empty() && folder.back() != L'\\' && !file.empty() && file.front() != L'\\') return folder + L"\\" + Text(file);
    return folder + Text(file);
}

// Asked for every file at the commit: only the result is a string of its own.
Text RelativeTo(const Text& folder, const Text& full) {
    const std::size_t prefixSize = SizeWithTrailingBackslash(folder);
    std::wstring_view bare = full;
    while (bare.size() > prefixSize && bare.back() == L'\\') bare.remove_suffix(1);
    if (SamePathKey(bare, folder)) return L".";
    if (!IsInsideFolder(bare, folder, false)) return {};
    return Text(bare.substr(prefixSize));
}

Text FromRelative(const Text& folder, const Text& relative) {
    if (relative == L".") return folder;
    return WithTrailingBackslash(folder) + relative;
}
