#pragma once
// The loader calls the platform makes (system_libraries.cpp). The program links Windows'
// own (windows_loader.cpp); a test program links instead a stand-in that plays a Windows
// lacking some (platform/test_hooks.h), so the release exe carries no way to swap them.
#include <windows.h>

struct LoaderCalls {
    FARPROC (*kernelFunction)(const char* name) noexcept;               // GetProcAddress on kernel32
    HMODULE (*loadLibrary)(const wchar_t* path, DWORD flags) noexcept;  // LoadLibraryExW
};

// Windows' own calls.
[[nodiscard]] const LoaderCalls& WindowsLoaderCalls() noexcept;
// The calls in use. Its address changes only when the calls do: a DLL loaded through
// other calls is loaded afresh.
[[nodiscard]] const LoaderCalls& CurrentLoader() noexcept;
