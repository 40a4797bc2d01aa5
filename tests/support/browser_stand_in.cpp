// The default browser of the test sessions (tools/wine_test.sh --browser): notes the URL
// it is given as one line of $TOVELA_BROWSER_LOG (a Unix path) and ends. A Windows program
// that ShellExecute starts itself, so that a test sees every opening as a process of its
// session: once none of them runs, every URL opened so far is in the log.
// Usage: browser_stand_in URL
#include <windows.h>

#include <string>

#include "platform/handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    wchar_t unixPath[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"TOVELA_BROWSER_LOG", unixPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 3;
    std::wstring path = L"Z:";
    for (const wchar_t* c = unixPath; *c; ++c) path += *c == L'/' ? L'\\' : *c;

    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, nullptr, 0, nullptr, nullptr);
    std::string line(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, line.data(), size, nullptr, nullptr);
    line += '\n';
    // Appended in one write, so that two openings at once give two whole lines.
    const UniqueFile log(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log) return 4;
    DWORD written = 0;
    return WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                   written == line.size()
               ? 0
               : 5;
}
