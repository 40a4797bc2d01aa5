/*
 * Loads system DLLs on demand and keeps their handles in globals for later calls. SystemProc goes
 * through LoadSystemLibrary, and starting and stopping OLE goes through SystemProc.
 * RestrictDllLoadingToSystem32 sets the flag that LoadSystemLibrary reads, so it has to run before
 * the first load to affect it. The globals have no lock.
 */
#include "platform/system_libraries.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cwchar>

#include "platform/loader_calls.h"

namespace {

bool g_searchSystem32Only = false;  // SetDefaultDllDirectories took effect
UniqueModule g_commonControls;
const LoaderCalls* g_commonControlsLoader = nullptr;  // the calls it was loaded through
UniqueModule g_loaded[4];  // by SystemDll
bool g_oleStarted = false;

}  // namespace

void RestrictDllLoadingToSystem32() noexcept {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault =
        reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(CurrentLoader().kernelFunction("SetDefaultDllDirectories")));
    g_searchSystem32Only = setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

UniqueModule LoadSystemLibrary(const wchar_t* name) noexcept {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // Counts the backslash and leaves room for the terminator: 19 characters of folder and 12 of
    // name give 19 + 1 + 12 = 32, the terminator's index. A too-small buffer yields a larger
    // length and stops here too.
    if (length == 0 || length + 1 + std::wcslen(name) >= MAX_PATH) return UniqueModule();
    path[length] = L'\\';
    std::wcscpy(path + length + 1, name);
    // Without the System32-only search (Windows 7 before its loader update refuses that
    // flag), the altered search looks for the DLL's own imports beside it, in System32,
    // and not in the program's folder.
    return UniqueModule(CurrentLoader().loadLibrary(path, g_searchSystem32Only ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                                                        : LOAD_WITH_ALTERED_SEARCH_PATH));
}

bool EnsureCommonControls() noexcept {
    const LoaderCalls* loader = &CurrentLoader();
    if (g_commonControls && g_commonControlsLoader == loader) return true;
    static_cast<void>(g_commonControls.release());  // windows of its classes may still be alive
    UniqueModule module = LoadSystemLibrary(L"comctl32.dll");
    if (!module) return false;
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init =
        reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(module.get(), "InitCommonControlsEx")));
    // Nothing is stored until registration succeeds, so after a failure the next call starts over.
    if (!init) return false;
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    if (!init(&controls)) return false;
    g_commonControls = std::move(module);
    g_commonControlsLoader = loader;
    return true;
}

void* SystemProc(SystemDll dll, const char* name) noexcept {
    // In the order of SystemDll; a new enumerator needs a name here and a place in g_loaded.
    static constexpr const wchar_t* kNames[] = {L"shell32.dll", L"ole32.dll", L"advapi32.dll", L"mpr.dll"};
    UniqueModule& module = g_loaded[static_cast<int>(dll)];
    // A failed load is not remembered and is tried again next time.
    if (!module) module = LoadSystemLibrary(kNames[static_cast<int>(dll)]);
    return module ? reinterpret_cast<void*>(GetProcAddress(module.get(), name)) : nullptr;
}

void FreeCoTaskMemory(void* memory) noexcept {
    if (const auto free = SystemFunction<decltype(CoTaskMemFree)>(SystemDll::Ole32, "CoTaskMemFree")) free(memory);
}

void StartOleOnce() noexcept {
    if (g_oleStarted) return;
    const auto start = SystemFunction<decltype(OleInitialize)>(SystemDll::Ole32, "OleInitialize");
    // S_FALSE, meaning already initialized, counts as success, since it too needs a matching
    // OleUninitialize.
    g_oleStarted = start && SUCCEEDED(start(nullptr));
}

void StopOle() noexcept {
    if (!g_oleStarted) return;
    // Cleared first, so a second call does nothing and StartOleOnce can start OLE again.
    g_oleStarted = false;
    if (const auto stop = SystemFunction<decltype(OleUninitialize)>(SystemDll::Ole32, "OleUninitialize")) stop();
}
