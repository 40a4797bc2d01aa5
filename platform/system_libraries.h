#pragma once
// DLLs that Windows does not always take from System32 are loaded at run time by their
// full System32 path, so that a DLL planted beside the installer is never picked up.
#include "platform/handles.h"

// Restricts later DLL searches to System32 where Windows has the call for it (Windows 7
// without its 2011 loader update has not) and drops the current folder from them.
void RestrictDllLoadingToSystem32() noexcept;
// A DLL of System32, loaded by its full path; null when it cannot be loaded.
[[nodiscard]] UniqueModule LoadSystemLibrary(const wchar_t* name) noexcept;
// Loads comctl32 once and registers the progress bar class; false on failure.
[[nodiscard]] bool EnsureCommonControls() noexcept;
