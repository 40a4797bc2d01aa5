#pragma once
// The translated launcher that the installer carries inside itself, written unchanged
// into the game folder as tovela_chs.exe.
#include <span>

// The whole embedded file; it stays mapped for the program's lifetime.
std::span<const unsigned char> LauncherPayload();
