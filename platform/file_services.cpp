#include "platform/file_services.h"

#include <windows.h>

Text RunDirectory() {
    Text path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L'\\');
    return slash == Text::npos ? Text() : path.substr(0, slash);
}

Text FindFirstMatch(const Text& pattern, UniqueFind& search) {
    WIN32_FIND_DATAW entry;
    if (!pattern.empty()) {
        search.reset(FindFirstFileW(pattern.c_str(), &entry));
        if (!search) return L"";
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return entry.cFileName;
    } else if (!search) {
        return L"";
    }
    while (FindNextFileW(search.get(), &entry)) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return entry.cFileName;
    }
    search.reset();
    return L"";
}

Text FullPath(const Text& path) {
    if (path.empty()) return L"";
    Text full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty()) return L"";
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return L"";
    full.resize(length);
    return full;
}

bool RemoveFile(const Text& path) noexcept { return DeleteFileW(path.c_str()) != FALSE; }

bool FileExists(const Text& path) noexcept { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
