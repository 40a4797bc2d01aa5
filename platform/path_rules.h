#pragma once
// The program's path rules, each written once: separators, parents, containment, the
// letter case Windows ignores, its path limits, the forms of a full path, and the game
// folder's own path as every step builds on it. Portable: the walk, the install, the
// actions and the platform's shell calls all take them from here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text.h"

// MAX_PATH, and the shorter limit of a folder: CreateDirectory keeps room for an 8.3 name.
inline constexpr std::size_t kMaxPath = 260;
inline constexpr std::size_t kMaxFolderPath = kMaxPath - 12;

[[nodiscard]] constexpr bool IsSeparator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

// The folder with a backslash at its end, added only when its last character is not one.
[[nodiscard]] Text WithTrailingBackslash(Text folder);
// The size WithTrailingBackslash would give the folder, without making it.
[[nodiscard]] constexpr std::size_t SizeWithTrailingBackslash(std::wstring_view folder) noexcept {
    return folder.size() + (folder.empty() || folder.back() != L'\\' ? 1 : 0);
}
// Trailing separators dropped, but never the last character.
[[nodiscard]] Text WithoutTrailingSeparators(Text path);
// The folder that holds `full`, without a trailing separator, except that a drive root
// keeps its backslash ("C:" alone would name the drive's current folder). Empty when
// `full` has no separator.
[[nodiscard]] Text ParentFolder(const Text& full);

// Windows compares names without regard to letter case; this is the one folding rule
// the program uses for it.
[[nodiscard]] wchar_t FoldCase(wchar_t c) noexcept;
// The key under which two spellings of one full path meet: folded, no trailing separator.
[[nodiscard]] Text PathKey(const Text& full);
// Whether two paths have one PathKey, without making either.
[[nodiscard]] bool SamePathKey(std::wstring_view a, std::wstring_view b) noexcept;

// Whether `full` lies inside `folder` (both absolute and normalised); `mayEqual` lets
// `full` name the folder itself.
[[nodiscard]] bool IsInsideFolder(std::wstring_view full, std::wstring_view folder, bool mayEqual);

// A drive path ("C:\...") or a share's ("\\server\share...").
[[nodiscard]] bool IsDrivePath(std::wstring_view path) noexcept;
[[nodiscard]] bool IsSharePath(std::wstring_view path) noexcept;
// A drive's root, "C:\", which names the drive itself only with its backslash.
[[nodiscard]] bool IsDriveRoot(std::wstring_view path) noexcept;
// Without trailing backslashes, but a drive root keeps its own ("C:\", "\\?\C:\"):
// without it, it would name the drive's current folder.
[[nodiscard]] Text WithoutTrailingBackslashes(Text path);

// The folder as the player typed, pasted or browsed it: without the white space around
// it and one pair of double quotes around that (as Explorer's "Copy as path" adds them).
// "" when nothing is left.
[[nodiscard]] Text FolderAsTyped(const Text& typed);
// `file` (which may start with a backslash) inside `folder`, with one backslash between
// them even when the folder is a drive root.
[[nodiscard]] Text InFolder(const Text& folder, std::wstring_view file);
// A path inside `folder` relative to it ("." for the folder itself), and back. Empty when
// `full` is not inside `folder`.
[[nodiscard]] Text RelativeTo(const Text& folder, const Text& full);
[[nodiscard]] Text FromRelative(const Text& folder, const Text& relative);
// A drive path made full as the system makes one: a relative path taken below `current`,
// "/" as "\\", "." and ".." levels resolved, a drive root with its backslash. For the file
// systems in memory, which keep drive paths only.
[[nodiscard]] Text FullDrivePath(const Text& path, const Text& current);

// The shapes a full Windows path comes in, told apart without asking the system: a drive
// path (C:\...), a share's (\\server\share\...), and either in the long form (\\?\C:\...,
// \\?\UNC\server\share\...) or the device form (\\.\C:\...).

// The drive letter a path starts on, in any of its forms; none for a share or anything else.
[[nodiscard]] std::optional<wchar_t> DriveLetterOf(const Text& path);

// A share's path in any of its forms (IsSharePath takes the plain one only): its files
// are another computer's.
[[nodiscard]] bool IsShareInAnyForm(const Text& path);

// `path`, whose drive letter stands for `target` (a drive path, or a share's), with that
// drive replaced by the target, in the path's own form: "S:\x" over "C:\games" is
// "C:\games\x", "\\?\S:\x" over "\\nas\share" is "\\?\UNC\nas\share\x".
[[nodiscard]] Text WithDriveAs(const Text& path, const Text& target);

// What QueryDosDevice tells of a drive letter that `subst` made ("\??\C:\games",
// "\??\UNC\nas\share"), as a path; none for a drive of its own ("\Device\HarddiskVolume2").
[[nodiscard]] std::optional<Text> SubstTarget(const Text& dosDevice);

