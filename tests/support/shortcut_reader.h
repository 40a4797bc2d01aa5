#pragma once
// What a saved shell link holds, read back through the shell's own interfaces.
#include <windows.h>

#include "platform/text.h"

struct ShortcutContents {
    bool loaded = false;
    HRESULT loadResult = E_FAIL;
    // The target as the link's item list holds it, as GetPath resolves it, and as the
    // path block stores it (Wine keeps only the ANSI form there).
    Text target, path, rawPath;
    Text description, workingFolder, arguments;
    int showCommand = 0;
};

ShortcutContents ReadShortcut(const Text& linkPath);
