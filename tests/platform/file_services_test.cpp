/*
 * Exercises folder lookup, file search, deletion, shortcut creation and link opening on the live
 * system, mostly inside temporary folders. The search tests hand one UniqueFind through successive
 * FindFirstMatch calls, so each result depends on the call before it. A shortcut goes to disk
 * through CreateShortcut and comes back through ReadShortcut for comparison. The link test runs
 * only where an environment variable names the log to watch.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <set>

#include "platform/file_services.h"
#include "platform/handles.h"
#include "platform/shell_services.h"
#include "tests/support/shortcut_reader.h"
#include "tests/support/temp_folder.h"

TEST(RunDirectory, IsTheFolderOfTheRunningProgramWithoutTrailingBackslash) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const Text folder = RunDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    // rfind from position 0 can match only at index 0, which makes this a prefix test. The added
    // backslash ties it to a whole folder name: C:\Ga is no answer for C:\Games\a.exe.
    EXPECT_EQ(Text(own).rfind(folder + L"\\", 0), 0u);
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(Text(current), folder) << "start-up makes it the current folder";
}

TEST(FindFirstMatch, ReturnsFilesOnlyWithTheirStoredCaseAndKeepsTheSearchOpen) {
    TempFolder folder;
    CreateDirectoryW((folder / L"database.bin").c_str(), nullptr);
    UniqueFind search;
    EXPECT_EQ(FindFirstMatch(folder / L"database.bin", search), L"") << "a folder of that name is no match";
    EXPECT_FALSE(search) << "nothing matched: the search is closed";

    TempFolder other;
    WriteTestFile(other / L"Tovela.EXE", "x");
    EXPECT_EQ(FindFirstMatch(other / L"tovela.exe", search), L"Tovela.EXE");
    EXPECT_TRUE(search) << "a match leaves the search for the caller to close";

    // Folders are skipped while the search continues; an empty pattern continues it.
    CreateDirectoryW((other / L"a_dir.bin").c_str(), nullptr);
    WriteTestFile(other / L"b.bin", "1");
    WriteTestFile(other / L"c.bin", "2");
    // All three names fit the pattern, but a_dir.bin is a folder. A set is compared because the
    // file system decides which of the two files comes first.
    std::set<Text> names{FindFirstMatch(other / L"*.bin", search)};
    names.insert(FindFirstMatch(L"", search));
    EXPECT_EQ(names, (std::set<Text>{L"b.bin", L"c.bin"}));
    // Both files are used up, so this call finds nothing and closes the search itself.
    EXPECT_EQ(FindFirstMatch(L"", search), L"");
    EXPECT_FALSE(search);
    EXPECT_EQ(FindFirstMatch(L"", search), L"") << "continuing a closed search finds nothing";
}

TEST(FindFirstMatch, NewPatternClosesThePreviousSearch) {
    TempFolder folder;
    WriteTestFile(folder / L"one.txt", "1");
    WriteTestFile(folder / L"two.txt", "2");
    UniqueFind search;
    ASSERT_NE(FindFirstMatch(folder / L"*.txt", search), L"");
    // A plain copy of the handle value, kept to probe the old search after the UniqueFind has
    // moved on to another.
    const HANDLE first = search.get();
    EXPECT_EQ(FindFirstMatch(folder / L"one.txt", search), L"one.txt");
    WIN32_FIND_DATAW entry;
    EXPECT_FALSE(FindNextFileW(first, &entry)) << "the earlier search handle was closed";
}

TEST(RemoveFile, DeletesAWritableFileAndLeavesAReadOnlyOne) {
    TempFolder folder;
    WriteTestFile(folder / L"patch.xp3", "p");
    WriteTestFile(folder / L"locked.exe", "l");
    // Windows refuses to delete a file with this attribute, and RemoveFile must report that
    // instead of clearing the attribute.
    SetFileAttributesW((folder / L"locked.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(RemoveFile(folder / L"patch.xp3"));
    EXPECT_FALSE(PathExists(folder / L"patch.xp3"));
    EXPECT_FALSE(RemoveFile(folder / L"locked.exe"));
    EXPECT_TRUE(PathExists(folder / L"locked.exe"));
    EXPECT_FALSE(RemoveFile(folder / L"never-there"));
}

TEST(SpecialFolder, DesktopEndsWithBackslashAndOtherKindsGiveNothing) {
    const Text desktop = SpecialFolder(kSpecialFolderDesktop);
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.back(), L'\\');
    wchar_t expected[MAX_PATH];
    SHGetSpecialFolderPathW(nullptr, expected, CSIDL_DESKTOPDIRECTORY, FALSE);
    EXPECT_EQ(desktop, Text(expected) + L"\\");
    EXPECT_EQ(SpecialFolder(0), L"");
}

TEST(CreateShortcut, AppendsTheLinkSuffixAndStoresWhatItWasGiven) {
    TempFolder folder;
    WriteTestFile(folder / L"tovela_chs.exe", "MZ");
    const Text link = folder / L"《Tovela》汉化版";
    ASSERT_TRUE(CreateShortcut(link, folder / L"tovela_chs.exe", L"岚舟汉化组", L"", folder.path() + L"\\"));
    ASSERT_TRUE(PathExists(link + L".lnk"));
    const ShortcutContents contents = ReadShortcut(link + L".lnk");
    ASSERT_TRUE(contents.loaded) << "error 0x" << std::hex << contents.loadResult;
    EXPECT_EQ(contents.path, folder / L"tovela_chs.exe");
    EXPECT_EQ(contents.description, L"岚舟汉化组");
    EXPECT_EQ(contents.arguments, L"");
    EXPECT_EQ(contents.workingFolder, folder.path() + L"\\");
    // Shell links store "show normally" for SW_SHOW.
    EXPECT_TRUE(contents.showCommand == SW_SHOW || contents.showCommand == SW_SHOWNORMAL) << contents.showCommand;

    // A name that already ends in .lnk is used as it is.
    EXPECT_TRUE(CreateShortcut(folder / L"given.lnk", folder / L"tovela_chs.exe", L"", L"-x", L""));
    EXPECT_TRUE(PathExists(folder / L"given.lnk"));
    EXPECT_FALSE(PathExists(folder / L"given.lnk.lnk"));
    // The link's parent folder does not exist, and the failed save has to reach the caller.
    EXPECT_FALSE(CreateShortcut(folder / L"missing\\link", folder / L"tovela_chs.exe", L"", L"", L""));
}

TEST(OpenUrl, HandsTheExactLinkToTheDefaultBrowser) {
    wchar_t logUnix[MAX_PATH] = L"";
    if (!GetEnvironmentVariableW(L"TOVELA_BROWSER_LOG", logUnix, MAX_PATH)) GTEST_SKIP() << "no browser stand-in";
    const Text log = WinePath(logUnix);
    // A log left by an earlier run would end the wait below at once with old content.
    DeleteFileW(log.c_str());
    const Text url = L"https://forum.example.invalid/f?kw=%E1%B0%D6%DB%BA%BA%BB%AF%D7%E9";
    OpenUrl(url);
    std::string seen;
    // The browser runs on its own time, so the log is polled: at most 100 rounds of 50 ms, about 5
    // seconds, ending early at the first non-empty read.
    for (int i = 0; i < 100 && seen.empty(); ++i) {
        Sleep(50);
        if (PathExists(log)) seen = ReadTestFile(log);
    }
    EXPECT_EQ(seen, ToUtf8(url) + "\n");
}
