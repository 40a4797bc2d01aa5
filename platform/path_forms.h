#pragma once
// The shapes a full Windows path comes in, told apart without asking the system: a drive
// path (C:\...), a share's (\\server\share\...), and either in the long form (\\?\C:\...,
// \\?\UNC\server\share\...) or the device form (\\.\C:\...). Portable: no Windows calls.
#include <optional>

#include "platform/text.h"

// The drive letter a path starts on, in any of its forms; none for a share or anything else.
[[nodiscard]] std::optional<wchar_t> DriveLetterOf(const Text& path);

// A share's path, in any of its forms: its files are another computer's.
[[nodiscard]] bool IsSharePath(const Text& path);

// `path`, whose drive letter stands for `target` (a drive path, or a share's), with that
// drive replaced by the target, in the path's own form: "S:\x" over "C:\games" is
// "C:\games\x", "\\?\S:\x" over "\\nas\share" is "\\?\UNC\nas\share\x".
[[nodiscard]] Text WithDriveAs(const Text& path, const Text& target);

// What QueryDosDevice tells of a drive letter that `subst` made ("\??\C:\games",
// "\??\UNC\nas\share"), as a path; none for a drive of its own ("\Device\HarddiskVolume2").
[[nodiscard]] std::optional<Text> SubstTarget(const Text& dosDevice);
