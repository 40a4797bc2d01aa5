#pragma once
// Every file under a folder, all the way down, for the stand-ins that watch a game folder
// from a second process (scanner_stand_in, antivirus_stand_in).
#include <windows.h>

#include <string>

#include "platform/handles.h"

// Calls visit(path, entry) for each file; folders are gone into, not visited.
template <typename Visit>
void ForEachFileIn(const std::wstring& folder, Visit&& visit) {
    WIN32_FIND_DATAW entry;
    const UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ForEachFileIn(path, visit);
        } else {
            visit(path, entry);
        }
    } while (FindNextFileW(find.get(), &entry));
}
