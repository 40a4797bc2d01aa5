/*
 * Answers path and file questions through Win32 and gives back an empty Text on failure, so
 * callers need no error codes. The functions build on each other: the run folder is cut from the
 * executable's path, and the temp-folder test brings both sides to one spelling (absolute, long
 * names, no trailing backslash) before it compares them. A file search keeps its position in the
 * caller's handle, so it has to be started with a pattern before it can be continued.
 */
#include "platform/file_services.h"

#include <windows.h>

Text OwnProgramPath() {
    Text path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut off and the buffer size itself returned, so only a
        // smaller length is a whole path. Otherwise the buffer doubles: 260, 520, 1040.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"";
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

Text RunDirectory() {
    const Text path = OwnProgramPath();
    const size_t slash = path.find_last_of(L'\\');
    return slash == Text::npos ? Text() : path.substr(0, slash);
}

Text FindFirstMatch(const Text& pattern, UniqueFind& search) {
    WIN32_FIND_DATAW entry;
    if (!pattern.empty()) {
        search.reset(FindFirstFileW(pattern.c_str(), &entry));
        if (!search) return L"";
        // The opening call already delivers an entry, which must be tested here because the loop
        // below starts with the next one.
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
    // Asked with no buffer, the call counts the terminating null; the second call does not. For
    // C:\a that is 5, then 4, so a length that reaches the buffer size means failure.
    Text full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty()) return L"";
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return L"";
    full.resize(length);
    return full;
}

namespace {
// The path with every part that exists in its long name; as given when it cannot be had.
Text LongForm(const Text& path) {
    const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) return path;
    Text longForm(needed, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), longForm.data(), needed);
    if (length == 0 || length >= needed) return path;
    longForm.resize(length);
    return longForm;
}

Text WithoutTrailingBackslash(Text path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

bool SameIgnoringCase(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE) == CSTR_EQUAL;
}
}  // namespace

bool IsInsideTempFolder(const Text& folder) {
    wchar_t temp[MAX_PATH + 1] = L"";
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return false;
    const Text tempFolder = WithoutTrailingBackslash(LongForm(FullPath(Text(temp, length))));
    const Text candidate = WithoutTrailingBackslash(LongForm(FullPath(folder)));
    if (tempFolder.empty() || candidate.size() < tempFolder.size()) return false;
    if (!SameIgnoringCase(candidate.c_str(), tempFolder.size(), tempFolder.c_str(), tempFolder.size())) return false;
    // An equal prefix is not enough: with C:\Temp as the temp folder, C:\Temporary has an 'o' at
    // index 7 and is refused, while C:\Temp\a has a backslash there.
    return candidate.size() == tempFolder.size() || candidate[tempFolder.size()] == L'\\';
}

bool RemoveFile(const Text& path) noexcept { return DeleteFileW(path.c_str()) != FALSE; }

bool FileExists(const Text& path) noexcept { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
