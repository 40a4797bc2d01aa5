// The game folder as the box gives it, made into the one full path every later step uses.
// The system's part, making a path full, comes in as a function: natively a stand-in
// answers for it, and under Wine the same cases run again with the real one.
#include <gtest/gtest.h>

#include "actions/game_folder.h"
#ifdef _WIN32
#include "platform/file_services.h"
#endif

namespace {

// As GetFullPathNameW answers for these paths, with C:\cwd the current folder; a path
// with "|" has no full form.
Text StandInFullPath(const Text& path) {
    if (path.find(L'|') != Text::npos) return L"";
    if (path == L".") return L"C:\\cwd";
    const bool absolute = (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.starts_with(L"\\\\");
    return absolute ? path : L"C:\\cwd\\" + path;
}

TEST(GameFolderFromBox, DropsWhatSurroundsTheFolderAndKeepsWhatTheSystemMadeOfIt) {
    struct Case {
        Text typed, folder;
    } cases[] = {
        {L"", L""},
        {L"   ", L""},
        {L"\"\"", L""},
        {L"\u3000\t\r\n", L""},  // U+3000: the space a Chinese input method types
        {L"C:\\Games\\Tovela", L"C:\\Games\\Tovela"},
        {L"C:\\Games\\Tovela\\", L"C:\\Games\\Tovela"},
        {L"C:\\", L"C:\\"},
        {L"\\\\?\\C:\\", L"\\\\?\\C:\\"},
        {L"\u3000 \"C:\\Games\\Tovela\"\r\n", L"C:\\Games\\Tovela"},
        {L"\"\"C:\\Games\\Tovela\"\"", L"C:\\cwd\\\"C:\\Games\\Tovela\""},  // one pair only: a relative name
        {L"\\\\server\\share\\Tovela\\", L"\\\\server\\share\\Tovela"},
        {L".", L"C:\\cwd"},
        {L"tovela", L"C:\\cwd\\tovela"},
        {L" \"C:\\a|b\" ", L"C:\\a|b"},  // no full form: kept for the check for the game to refuse
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(GameFolderFromBox(c.typed, StandInFullPath)), ToUtf8(c.folder))
            << "typed \"" << ToUtf8(c.typed) << "\"";
}

#ifdef _WIN32
TEST(GameFolderFromBox, KeepsTheFolderAndDropsOnlyWhatSurroundsIt) {
    const Text current = FullPath(L".");
    struct Case {
        Text typed, folder;
    } cases[] = {
        {L"", L""},
        {L"   ", L""},
        {L"\"\"", L""},
        {L"C:\\Games\\Tovela", L"C:\\Games\\Tovela"},
        {L"C:\\Games\\Tovela\\", L"C:\\Games\\Tovela"},
        {L"C:\\Games\\\\Tovela\\\\", L"C:\\Games\\Tovela"},
        {L"C:\\", L"C:\\"},
        {L"C:\\\\", L"C:\\"},
        {L"\"C:\\Games\\Tovela\"", L"C:\\Games\\Tovela"},
        {L"\"\"C:\\Games\\Tovela\"\"", current + L"\\\"C:\\Games\\Tovela\""},  // one pair only: a relative name
        {L"\\\\server\\share\\Tovela\\", L"\\\\server\\share\\Tovela"},
        {L".", current},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(GameFolderFromBox(c.typed, FullPath)), ToUtf8(c.folder)) << "typed \"" << ToUtf8(c.typed) << "\"";
    }
}
#endif

TEST(InGameFolder, PutsOneBackslashBetweenFolderAndFile) {
    EXPECT_EQ(InGameFolder(L"C:\\Games\\Tovela", L"\\tovela_chs.exe"), L"C:\\Games\\Tovela\\tovela_chs.exe");
    EXPECT_EQ(InGameFolder(L"C:\\", L"\\tovela_chs.exe"), L"C:\\tovela_chs.exe");
    EXPECT_EQ(InGameFolder(L"C:\\", L"\\"), L"C:\\");
    EXPECT_EQ(InGameFolder(L"C:\\Games", L"\\"), L"C:\\Games\\");
}

}  // namespace
