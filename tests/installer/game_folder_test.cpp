// The game folder as the box gives it, made by the folder's owner into the one full path
// every later step uses. The system's part, making a path full, is the file system's:
// natively a stand-in answers for it, and under Wine the same cases run again with the
// real one.
#include <gtest/gtest.h>

#include "payload/install/game_folder_work.h"
#include "payload/install/memory_disk.h"
#include "platform/path_rules.h"
#ifdef _WIN32
#include "payload/extract/win32_file_system.h"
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

// A file system that only makes paths full, as `fullPath` does.
class PathsOnly final : public FileSystem {
public:
    explicit PathsOnly(Text (*fullPath)(const Text&)) : fullPath_(fullPath) {}
    bool Exists(const Text&) override { return false; }
    bool CreateFolder(const Text&) override { return false; }
    bool SetAttributes(const Text&, std::uint32_t) override { return false; }
    std::unique_ptr<OutputFile> CreateOutput(const Text&, std::uint32_t) override { return nullptr; }
    bool FullPath(const Text& path, Text& full) override {
        full = fullPath_(path);
        return !full.empty();
    }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text&) override { return nullptr; }

private:
    Text (*fullPath_)(const Text&);
};

// What the action makes of the box, and the owner of the folder's work of that.
Text GameFolderFromBox(const Text& typed, FileSystem& files) {
    const Text folder = FolderAsTyped(typed);
    if (folder.empty()) return L"";  // the action stops there
    MemoryDisk disk;
    GameFolderWork work(folder, files, disk);
    static_cast<void>(work.Open());
    return work.Folder();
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
    PathsOnly standIn(StandInFullPath);
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(GameFolderFromBox(c.typed, standIn)), ToUtf8(c.folder)) << "typed \"" << ToUtf8(c.typed) << "\"";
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
    Win32FileSystem files;
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(GameFolderFromBox(c.typed, files)), ToUtf8(c.folder)) << "typed \"" << ToUtf8(c.typed) << "\"";
    }
}
#endif

TEST(InFolder, PutsOneBackslashBetweenFolderAndFile) {
    EXPECT_EQ(InFolder(L"C:\\Games\\Tovela", L"\\tovela_chs.exe"), L"C:\\Games\\Tovela\\tovela_chs.exe");
    EXPECT_EQ(InFolder(L"C:\\Games\\Tovela", L"tovela_chs.exe"), L"C:\\Games\\Tovela\\tovela_chs.exe");
    EXPECT_EQ(InFolder(L"C:\\", L"\\tovela_chs.exe"), L"C:\\tovela_chs.exe");
    EXPECT_EQ(InFolder(L"C:\\", L"tovela_chs.exe"), L"C:\\tovela_chs.exe");
    EXPECT_EQ(InFolder(L"C:\\", L"\\"), L"C:\\");
    EXPECT_EQ(InFolder(L"C:\\Games", L"\\"), L"C:\\Games\\");
}

}  // namespace
