/*
 * Gives tests scratch folders and small file operations. The TempFolder constructor creates a
 * folder with an unused name, and the destructor passes it to RemoveTree, which empties it depth
 * first. Several functions report trouble as GoogleTest failures, so they belong inside a running
 * test.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {
// Shared by all TempFolder objects in the process; atomic, so constructors on different threads
// get different numbers.
std::atomic<unsigned> g_counter{0};
}

namespace {
Text SystemTempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    return base;
}
}  // namespace

TempFolder::TempFolder(const Text& nameHint) : TempFolder(nameHint, SystemTempFolder()) {}

TempFolder::TempFolder(const Text& nameHint, const Text& base) {
    Text root = base;
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    for (;;) {
        path_ = root + L"\\" + nameHint + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(g_counter++);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        // A name already taken, perhaps left by an earlier process with the same id, is skipped by
        // trying the next number. Another error would only repeat, so it ends the loop.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot create a temp folder";
            break;
        }
    }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

Text UserProfileFolder() {
    wchar_t profile[MAX_PATH] = L"";
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more means that nothing usable was copied.
    if (length == 0 || length >= MAX_PATH) {
        ADD_FAILURE() << "USERPROFILE is not set";
        return L"";
    }
    return profile;
}

void WriteTestFile(const Text& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << ToUtf8(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(written, bytes.size());
}

std::string ReadTestFile(const Text& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << ToUtf8(path);
        return bytes;
    }
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool PathExists(const Text& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const Text& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Windows refuses to delete read-only files, so the attributes are reset first; the branch
    // below uses the values read before.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A junction or symbolic link is removed itself and not entered, which leaves the contents of
    // its target alone. DeleteFileW fails on a link to a folder, and RemoveDirectoryW then takes
    // it.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const Text name = entry.cFileName;
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

Text WinePath(const Text& path) {
    if (path.empty() || path[0] != L'/') return path;
    Text result = L"Z:" + path;
    std::replace(result.begin(), result.end(), L'/', L'\\');
    return result;
}
