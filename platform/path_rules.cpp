/*
 * Compares, joins, trims and rewrites paths as plain text, without asking the file system whether
 * anything exists. Path keys and the comparison that avoids making them share one folding rule and
 * one way of trimming, so a change to either must be made on both sides. Containment counts a
 * folder together with its closing backslash, and relative paths are cut at that same size. The
 * last part splits off a long or device prefix before it looks for a drive or a share.
 */
#include "platform/path_rules.h"

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <vector>

Text WithTrailingBackslash(Text folder) {
    // An empty folder becomes a lone backslash, which SizeWithTrailingBackslash counts as 1; the
    // two must agree.
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

Text WithoutTrailingSeparators(Text path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

Text ParentFolder(const Text& full) {
    // A separator at the end is itself the cut, so "C:\games\" gives "C:\games"; that in turn is
    // cut at 2 and gives "C:\".
    const std::size_t cut = full.find_last_of(L"\\/");
    if (cut == Text::npos) return {};
    return full.substr(0, (cut == 2 && full[1] == L':') ? cut + 1 : cut);
}

wchar_t FoldCase(wchar_t c) noexcept {
    // The same answer as towupper's for ASCII, without its locale: paths are folded
    // several times per member, and the library call costs about 16 ns a character.
    if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
    // towupper follows the current C locale, so beyond ASCII a key is comparable only with keys
    // made under the same locale.
    return static_cast<wchar_t>(std::towupper(c));
}

Text PathKey(const Text& full) {
    // A drive root loses its backslash here, "C:\" becoming "C:", so a key is for comparing and
    // not for opening. Separators inside the path stay as they are: "C:/a" and "C:\a" have
    // different keys.
    Text key = WithoutTrailingSeparators(full);
    for (wchar_t& c : key) c = FoldCase(c);
    return key;
}

bool SamePathKey(std::wstring_view a, std::wstring_view b) noexcept {
    while (a.size() > 1 && IsSeparator(a.back())) a.remove_suffix(1);
    while (b.size() > 1 && IsSeparator(b.back())) b.remove_suffix(1);
    // Folding replaces characters one for one, so paths of different sizes cannot share a key.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

bool IsInsideFolder(std::wstring_view full, std::wstring_view folder, bool mayEqual) {
    // Without this, an empty folder would count as a lone backslash and "\x" would pass as inside
    // it.
    if (folder.empty()) return false;
    // The folder with a backslash at its end, as WithTrailingBackslash gives it, without
    // making it: asked for every member.
    const std::size_t prefixSize = SizeWithTrailingBackslash(folder);
    const bool backslashAdded = prefixSize > folder.size();
    if (mayEqual && full.substr(0, folder.size()) == folder &&
        (full.size() == folder.size() || (backslashAdded && full.size() == prefixSize && full.back() == L'\\')))
        return true;
    // Something must follow the backslash: "C:\games" has a prefix of 9, so "C:\games\" (9) is not
    // inside it and "C:\games\x" (10) can be. The test also keeps the indexes below in range.
    if (full.size() <= prefixSize) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (FoldCase(full[i]) != FoldCase(folder[i])) return false;
    // The loop compared the folder's own characters only; checking the added backslash here keeps
    // "C:\games2\x" out of "C:\games".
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
    // Five characters are the size of "\\a\b". A third character of ? or . would begin the long or
    // the device form instead.
    return path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'?' &&
           path[2] != L'.';
}

bool IsDriveRoot(std::wstring_view path) noexcept { return path.size() == 3 && IsDrivePath(path); }

Text WithoutTrailingBackslashes(Text path) {
    // Only the character before the backslash is asked about, so a root is recognised behind a
    // prefix as well as without one.
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' && path[path.size() - 2] != L'\\')
        path.pop_back();
    return path;
}

Text FolderAsTyped(const Text& typed) {
    std::size_t begin = 0, end = typed.size();
    while (begin < end && IsWhiteSpace(typed[begin])) ++begin;
    while (end > begin && IsWhiteSpace(typed[end - 1])) --end;
    Text folder = typed.substr(begin, end - begin);
    // The quotes can be seen only once the outer white space is gone. White space inside them
    // stays, and a lone quote is not taken for a pair.
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    return folder;
}

Text InFolder(const Text& folder, std::wstring_view file) {
    // "C:\" with "\x" would otherwise give two backslashes. When either part is empty, neither
    // test applies and the two are simply joined.
    if (!folder.empty() && folder.back() == L'\\' && !file.empty() && file.front() == L'\\') file.remove_prefix(1);
    if (!folder.empty() && folder.back() != L'\\' && !file.empty() && file.front() != L'\\') return folder + L"\\" + Text(file);
    return folder + Text(file);
}

// Asked for every file at the commit: only the result is a string of its own.
Text RelativeTo(const Text& folder, const Text& full) {
    const std::size_t prefixSize = SizeWithTrailingBackslash(folder);
    // Stopping at prefixSize leaves a root folder its backslash: for "C:\" the path "C:\" stays
    // whole, and "C:\data\" becomes "C:\data".
    std::wstring_view bare = full;
    while (bare.size() > prefixSize && bare.back() == L'\\') bare.remove_suffix(1);
    if (SamePathKey(bare, folder)) return L".";
    if (!IsInsideFolder(bare, folder, false)) return {};
    // The cut keeps the letter case of `full`: "c:\GAMES\Data" in "C:\games" gives "Data".
    return Text(bare.substr(prefixSize));
}

Text FromRelative(const Text& folder, const Text& relative) {
    if (relative == L".") return folder;
    // An empty `relative` gives the folder with a backslash, so RelativeTo's empty answer must be
    // caught before it comes here.
    return WithTrailingBackslash(folder) + relative;
}

Text FullDrivePath(const Text& path, const Text& current) {
    Text p = path;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    if (!(p.size() >= 2 && p[1] == L':')) p = current + L"\\" + p;
    std::vector<Text> levels;
    std::size_t start = 3;
    // Runs one step past the end, so that the last level is closed even without a backslash after
    // it.
    for (std::size_t i = 3; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != L'\\') continue;
        Text level = p.substr(start, i - start);
        start = i + 1;
        // Empty levels come from doubled backslashes, such as the one made above when `current` is
        // a drive root.
        if (level.empty() || level == L".") continue;
        if (level == L"..") {
            // Going above the root stays at the root: "C:\..\x" gives "C:\x".
            if (!levels.empty()) levels.pop_back();
            continue;
        }
        levels.push_back(level);
    }
    Text full = p.substr(0, 2);
    for (const Text& level : levels) full += L"\\" + level;
    // A backslash at the end of the input is kept, and a path with no levels left becomes the
    // root: "C:\a\.." gives "C:\".
    if (levels.empty() || (!p.empty() && p.back() == L'\\')) full += L"\\";
    return full;
}

// The forms of a full path.
namespace {

constexpr std::wstring_view kLong = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kUnc = L"UNC\\";
// Differs from kLong in its second character, so WithoutPrefix does not strip it.
constexpr std::wstring_view kNtPrefix = L"\\??\\";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
    return true;
}

// "X:" followed by the end or a backslash.
bool IsDriveStart(std::wstring_view path) {
    return path.size() >= 2 && IsLetter(path[0]) && path[1] == L':' && (path.size() == 2 || path[2] == L'\\');
}

// The path without its \\?\ or \\.\ prefix, and which one it had ("" for none).
std::wstring_view WithoutPrefix(std::wstring_view path, std::wstring_view& prefix) {
    prefix = {};
    if (StartsWith(path, kLong)) prefix = kLong;
    else if (StartsWith(path, kDevice)) prefix = kDevice;
    return path.substr(prefix.size());
}

}  // namespace

std::optional<wchar_t> DriveLetterOf(const Text& path) {
    std::wstring_view prefix;
    const std::wstring_view rest = WithoutPrefix(path, prefix);
    if (!IsDriveStart(rest)) return std::nullopt;
    return static_cast<wchar_t>(rest[0] >= L'a' ? rest[0] - 32 : rest[0]);
}

bool IsShareInAnyForm(const Text& path) {
    std::wstring_view prefix;
    const std::wstring_view rest = WithoutPrefix(path, prefix);
    if (!prefix.empty()) return StartsWithIgnoringCase(rest, kUnc) && rest.size() > kUnc.size();
    return path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

Text WithDriveAs(const Text& path, const Text& target) {
    std::wstring_view prefix;
    const std::wstring_view rest = WithoutPrefix(path, prefix);
    if (!IsDriveStart(rest)) return path;
    std::wstring_view inside = rest.substr(2);  // from the backslash after "X:", or empty
    std::wstring_view base = target;
    while (!base.empty() && base.back() == L'\\') base.remove_suffix(1);
    // "C:" alone would name the current folder of C:, so a bare drive keeps its backslash.
    if (inside.empty()) inside = L"\\";
    if (prefix.empty()) return Text(base) + Text(inside);
    // `base` without its two backslashes follows UNC\, the spelling a share needs behind a prefix.
    if (StartsWith(base, L"\\\\")) return Text(prefix) + Text(kUnc) + Text(base.substr(2)) + Text(inside);
    return Text(prefix) + Text(base) + Text(inside);
}

std::optional<Text> SubstTarget(const Text& dosDevice) {
    if (!StartsWith(dosDevice, kNtPrefix)) return std::nullopt;
    const std::wstring_view rest = std::wstring_view(dosDevice).substr(kNtPrefix.size());
    if (IsDriveStart(rest)) return Text(rest);
    if (StartsWithIgnoringCase(rest, kUnc) && rest.size() > kUnc.size()) return L"\\\\" + Text(rest.substr(kUnc.size()));
    return std::nullopt;
}
