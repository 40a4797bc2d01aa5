// Stands in for an antivirus or a search indexer: every new file that appears in a folder
// (or anywhere below it) is opened for reading, without delete sharing, as soon as it can
// be, and held for a while. On Windows a rename or a removal of such a file, or a rename
// of a folder that holds one, is refused meanwhile.
//   scanner_stand_in FOLDER HOLD_MS READY_EVENT STOP_EVENT RESULT_FILE
// Signals READY_EVENT once it has seen what is in the folder now (those files count as
// seen, not new); ends when STOP_EVENT is set and writes how many files it held.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <set>
#include <string>

#include "tests/payload/files_in_tree.h"

namespace {
struct Held {
    HANDLE file;
    DWORD until;
};

// A file counts as new under a new name, or under an old name with new content.
std::wstring Identity(const std::wstring& path, const WIN32_FIND_DATAW& entry) {
    return path + L"|" + std::to_wstring(entry.ftLastWriteTime.dwLowDateTime) + L"|" +
           std::to_wstring(entry.ftLastWriteTime.dwHighDateTime) + L"|" + std::to_wstring(entry.nFileSizeLow);
}

void Files(const std::wstring& folder, std::deque<std::pair<std::wstring, std::wstring>>& found) {
    ForEachFileIn(folder, [&](const std::wstring& path, const WIN32_FIND_DATAW& entry) {
        found.emplace_back(path, Identity(path, entry));
    });
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) return 2;
    const std::wstring folder = argv[1];
    const DWORD hold = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    const HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (!ready || !stop) return 2;

    std::set<std::wstring> seen;
    std::deque<std::pair<std::wstring, std::wstring>> found;
    Files(folder, found);
    for (const auto& file : found) seen.insert(file.second);
    SetEvent(ready);

    std::deque<Held> held;
    unsigned heldCount = 0;
    while (WaitForSingleObject(stop, 2) == WAIT_TIMEOUT) {
        const DWORD now = GetTickCount();
        while (!held.empty() && static_cast<LONG>(now - held.front().until) >= 0) {
            CloseHandle(held.front().file);
            held.pop_front();
        }
        found.clear();
        Files(folder, found);
        for (const auto& [path, identity] : found) {
            if (seen.count(identity)) continue;
            const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;  // still being written: next round
            seen.insert(identity);
            held.push_back({file, GetTickCount() + hold});
            ++heldCount;
        }
    }
    for (const Held& h : held) CloseHandle(h.file);
    FILE* out = _wfopen(argv[5], L"w");
    if (!out) return 1;
    std::fprintf(out, "held %u\n", heldCount);
    return std::fclose(out) == 0 ? 0 : 1;
}
