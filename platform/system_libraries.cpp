#include "platform/system_libraries.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/handles.h"

void RestrictDllLoadingToSystem32() {
    // Looked up at run time: Windows 7 without its 2011 loader update lacks the call.
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

bool EnsureCommonControls() {
    static UniqueModule comctl;
    if (comctl) return true;
    UniqueModule module(LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module) return false;
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(module.get(), "InitCommonControlsEx")));
    if (!init) return false;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    if (!init(&controls)) return false;
    comctl = std::move(module);
    return true;
}
