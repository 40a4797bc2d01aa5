#pragma once
// The game folder as the player typed, pasted or browsed it, made once, at the start of
// an action, into the one full path that every later step uses.
#include <string_view>

#include "platform/text.h"

// The absolute form of a path as the system makes it ("" when it has none): the
// platform's FullPath, or the tests' own where there is no Windows to ask.
using FullPathFunction = Text (*)(const Text& path);

// Without the white space around it and one pair of double quotes around that (as
// Explorer's "Copy as path" adds them), made full by `fullPath` (relative to the current
// folder, the installer's own), and without a trailing backslash unless it is a drive
// root. "" when nothing is left.
Text GameFolderFromBox(const Text& typed, FullPathFunction fullPath);

// `file` (which starts with a backslash) inside `folder`, with one backslash between
// them even when the folder is a drive root.
Text InGameFolder(const Text& folder, std::wstring_view file);
