/*
 * Tells the forms of a full Windows path apart by their text alone, and swaps a drive letter for
 * the place it stands for. Except for the subst lookup, the functions first split off a long or
 * device prefix and then look at how the rest starts, so one test serves the plain and the
 * prefixed forms. The split gives views into the caller's text, while the rewritten paths leave as
 * strings of their own. Nothing is kept between calls.
 */
#include "platform/path_forms.h"

#include <string_view>

namespace {

constexpr std::wstring_view kLong = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kUnc = L"UNC\\";
constexpr std::wstring_view kNtPrefix = L"\\??\\";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Folds ASCII letters only, which is enough for the prefix compared here: "unc\" matches kUnc.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; };
        if (upper(text[i]) != upper(prefix[i])) return false;
    }
    return true;
}

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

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
    // IsDriveStart has let only ASCII letters through, so one comparison tells lower case from
    // upper: 'c' (99) gives 67, 'C'.
    return static_cast<wchar_t>(rest[0] >= L'a' ? rest[0] - 32 : rest[0]);
}

bool IsSharePath(const Text& path) {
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
    // Behind a prefix, a share's two leading backslashes give way to kUnc: "\\.\S:\x" over
    // "\\nas\share\" gives "\\.\UNC\nas\share\x".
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
