/*
 * Fills the table of loader calls with Windows' own functions: exports are looked up in kernel32,
 * libraries loaded with the caller's flags.
 */
#include "platform/loader_calls.h"

namespace {
FARPROC KernelFunction(const char* name) noexcept { return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name); }
HMODULE LoadLibraryFile(const wchar_t* path, DWORD flags) noexcept { return LoadLibraryExW(path, nullptr, flags); }
constexpr LoaderCalls kWindowsLoader{KernelFunction, LoadLibraryFile};
}  // namespace

const LoaderCalls& WindowsLoaderCalls() noexcept { return kWindowsLoader; }
