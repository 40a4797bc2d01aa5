// Planted beside a program by the tests: when any process loads it, it leaves a file named
// after itself and the process in the folder TOVELA_DLL_MARKERS names. Only kernel32, and
// no C runtime, so that loading it pulls in nothing that could itself be planted.
// It exports nothing: a DLL loaded by name runs DllMain before anyone looks for an export,
// and Wine binds a missing import to a stub rather than refuse the DLL.
#include <windows.h>

static void LeaveMarker(HINSTANCE self) {
    wchar_t path[3 * MAX_PATH], module[MAX_PATH], digits[16];
    const DWORD length = GetEnvironmentVariableW(L"TOVELA_DLL_MARKERS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    if (!GetModuleFileNameW(self, module, MAX_PATH)) return;
    const wchar_t* name = module;
    for (const wchar_t* p = module; *p; ++p) {
        if (*p == L'\\' || *p == L'/') name = p + 1;
    }
    DWORD id = GetCurrentProcessId();
    int at = 15;
    digits[at] = L'\0';
    do {
        digits[--at] = (wchar_t)(L'0' + id % 10);
        id /= 10;
    } while (id);
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    lstrcatW(path, L"-");
    lstrcatW(path, digits + at);
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
    return TRUE;
}
