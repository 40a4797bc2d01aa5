#pragma once
// File operations the installer logic calls; each is a thin layer over one Win32 call.
// A returned Text is the caller's; "" stands for none or failure.
#include "platform/handles.h"
#include "platform/text.h"

// The full path of the program's own executable.
Text OwnProgramPath();
// The folder of the program's own executable, without a trailing backslash.
Text RunDirectory();

// The bare name, as stored on disk, of the first entry matching `pattern` that is not a
// folder. A non-empty pattern starts a new search in `search`; an empty one continues it.
// When nothing (more) matches the search is closed.
Text FindFirstMatch(const Text& pattern, UniqueFind& search);

// The absolute form of `path` (GetFullPathNameW): relative to the current folder, "."
// and ".." levels resolved, forward slashes made backslashes; "" when it has none.
Text FullPath(const Text& path);

// True when `folder` is the user's temporary folder (GetTempPathW) or lies inside it, both
// taken in their long form: the system may give either in 8.3 names.
[[nodiscard]] bool IsInsideTempFolder(const Text& folder);

[[nodiscard]] bool RemoveFile(const Text& path) noexcept;
[[nodiscard]] bool FileExists(const Text& path) noexcept;
