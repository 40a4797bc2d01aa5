#pragma once
// File operations the installer logic calls; each is a thin layer over one Win32 call.
// A returned Text is the caller's; "" stands for none or failure.
#include <initializer_list>
#include <span>

#include "platform/handles.h"
#include "platform/text.h"

using ByteView = std::span<const unsigned char>;

// The folder of the program's own executable, without a trailing backslash.
Text RunDirectory();

// The bare name, as stored on disk, of the first entry matching `pattern` that is not a
// folder. A non-empty pattern starts a new search in `search`; an empty one continues it.
// When nothing (more) matches the search is closed.
Text FindFirstMatch(const Text& pattern, UniqueFind& search);

// Creates or truncates the file and writes the pieces in order; true only when all was
// written and the file closed.
[[nodiscard]] bool WriteBytesToFile(const Text& path, std::initializer_list<ByteView> pieces);
[[nodiscard]] bool RemoveFile(const Text& path);
[[nodiscard]] bool FileExists(const Text& path);
