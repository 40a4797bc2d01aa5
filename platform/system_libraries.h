#pragma once
// DLLs that Windows does not always take from System32 are loaded at run time, from
// System32 only, so that a DLL planted beside the installer is never picked up.

// Restricts every later DLL search to System32 and drops the current folder from it.
void RestrictDllLoadingToSystem32();
// Loads comctl32 from System32 and registers the progress bar class; false on failure.
bool EnsureCommonControls();
