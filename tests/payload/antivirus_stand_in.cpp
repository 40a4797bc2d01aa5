// Stands in for an antivirus that quarantines a new program file: when told to, it removes
// every program file (one that starts with "MZ") that has appeared anywhere in a folder's
// tree since it started, as quarantine takes it from under the program that wrote it.
//   antivirus_stand_in FOLDER READY_EVENT REMOVE_EVENT REMOVED_EVENT STOP_EVENT RESULT_FILE
// Signals READY_EVENT once it has seen what is in the folder now (those files stay). Each
// time REMOVE_EVENT is set it removes the new program files, then sets REMOVED_EVENT; so a
// test chooses the moment. Ends when STOP_EVENT is set and writes how many it removed.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/payload/files_in_tree.h"

namespace {
bool IsProgramFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char start[2] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, start, sizeof start, &got, nullptr) && got == sizeof start;
    CloseHandle(file);
    return read && start[0] == 'M' && start[1] == 'Z';
}

void Files(const std::wstring& folder, std::vector<std::wstring>& found) {
    ForEachFileIn(folder, [&](const std::wstring& path, const WIN32_FIND_DATAW&) { found.push_back(path); });
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 7) return 2;
    const std::wstring folder = argv[1];
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    const HANDLE remove = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, argv[3]);
    const HANDLE removed = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
    const HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
    if (!ready || !remove || !removed || !stop) return 2;

    std::vector<std::wstring> found;
    Files(folder, found);
    const std::set<std::wstring> there(found.begin(), found.end());
    SetEvent(ready);

    unsigned removedCount = 0;
    const HANDLE either[] = {stop, remove};
    while (WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        found.clear();
        Files(folder, found);
        for (const std::wstring& path : found) {
            if (there.count(path) || !IsProgramFile(path)) continue;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (DeleteFileW(path.c_str())) ++removedCount;
        }
        SetEvent(removed);
    }
    FILE* out = _wfopen(argv[6], L"w");
    if (!out) return 1;
    std::fprintf(out, "removed %u\n", removedCount);
    return std::fclose(out) == 0 ? 0 : 1;
}
