#pragma once
// File operations the installer logic calls; each is a thin layer over one Win32 call.
// A returned Text is the caller's; "" stands for none or failure.
#include "platform/handles.h"
#include "platform/text.h"

// The folder of the program's own executable, without a trailing backslash.
Text RunDirectory();

// The bare name, as stored on disk, of the first entry matching `pattern` that is not a
// folder. A non-empty pattern starts a new search in `search`; an empty one continues it.
// When nothing (more) matches the search is closed.
Text FindFirstMatch(const Text& pattern, UniqueFind& search);

// The absolute form of `path` (GetFullPathNameW): relative to the current folder, "."
// and ".." levels resolved, forward slashes made backslashes; "" when it has none.
Text FullPath(const Text& path);

[[nodiscard]] bool RemoveFile(const Text& path) noexcept;
[[nodiscard]] bool FileExists(const Text& path) noexcept;
