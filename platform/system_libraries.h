#pragma once
// DLLs that Windows does not always take from System32, and those only the dialog or the
// shortcut needs, are loaded at run time by their full System32 path when first needed:
// a DLL planted beside the installer is never picked up, and start-up loads no more than
// the start window needs.
#include "platform/handles.h"

// Restricts later DLL searches to System32 where Windows has the call for it (Windows 7
// without its 2011 loader update has not) and drops the current folder from them.
void RestrictDllLoadingToSystem32() noexcept;
// A DLL of System32, loaded by its full path; null when it cannot be loaded.
[[nodiscard]] UniqueModule LoadSystemLibrary(const wchar_t* name) noexcept;
// Loads comctl32 once and registers the progress bar class; false on failure.
[[nodiscard]] bool EnsureCommonControls() noexcept;

enum class SystemDll { Shell32, Ole32, Advapi32, Mpr };
// The named function of a System32 DLL that stays loaded once asked for; null when missing.
[[nodiscard]] void* SystemProc(SystemDll dll, const char* name) noexcept;
template <typename Function>
[[nodiscard]] Function* SystemFunction(SystemDll dll, const char* name) noexcept {
    return reinterpret_cast<Function*>(SystemProc(dll, name));
}

// OLE on the GUI thread, started before the first use of the shell (folder browser,
// shortcut, web link) rather than at start-up, and ended by FinishFramework.
void StartOleOnce() noexcept;
void StopOle() noexcept;
