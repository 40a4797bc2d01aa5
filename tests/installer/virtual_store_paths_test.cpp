// Where the VirtualStore would keep copies of the patch's files for a game folder.
#include <gtest/gtest.h>

#include "actions/virtual_store_paths.h"

namespace {

const Text kStore = L"C:\\Users\\小林\\AppData\\Local\\VirtualStore";

TEST(VirtualStorePaths, TheFolderIsTheGamePathWithoutItsDriveUnderTheStore) {
    struct Case {
        Text game, folder;
    } cases[] = {
        {L"C:\\Program Files (x86)\\Tovela", kStore + L"\\Program Files (x86)\\Tovela"},
        {L"D:\\Games\\《Tovela》", kStore + L"\\Games\\《Tovela》"},
        {L"\\\\?\\C:\\Program Files\\Tovela", kStore + L"\\Program Files\\Tovela"},
        {L"\\\\.\\C:\\Program Files\\Tovela", kStore + L"\\Program Files\\Tovela"},
        {L"C:\\", kStore},
        {L"\\\\nas\\games\\Tovela", L""},  // a share is never virtualized
        {L"\\\\?\\UNC\\nas\\games\\Tovela", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(VirtualStoreFolderFor(kStore, c.game)), ToUtf8(c.folder)) << ToUtf8(c.game);
    // A store with a trailing backslash must not give two in a row, and no store at all gives no
    // folder.
    EXPECT_EQ(ToUtf8(VirtualStoreFolderFor(kStore + L"\\", L"C:\\Games")), ToUtf8(kStore + L"\\Games"));
    EXPECT_EQ(VirtualStoreFolderFor(L"", L"C:\\Games"), L"");
}

TEST(VirtualStorePaths, OnlyThePatchsOwnFilesAreLookedFor) {
    // Member names may hold folders or start with a backslash; that first backslash is dropped
    // before joining.
    const std::vector<Text> members = {L"patch.xp3", L"data\\scenario\\first.ks", L"tovela_chs.exe", L"\\readme.txt"};
    const std::vector<Text> paths = VirtualStorePathsOf(kStore, L"C:\\Program Files (x86)\\Tovela", members);
    const Text folder = kStore + L"\\Program Files (x86)\\Tovela\\";
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], folder + L"patch.xp3");
    EXPECT_EQ(paths[1], folder + L"data\\scenario\\first.ks");
    EXPECT_EQ(paths[2], folder + L"tovela_chs.exe");
    EXPECT_EQ(paths[3], folder + L"readme.txt");
    EXPECT_TRUE(VirtualStorePathsOf(kStore, L"\\\\nas\\games\\Tovela", members).empty());
    // Both names are empty once a leading backslash is dropped, and joining them would name the
    // folder itself, so they give no path.
    EXPECT_TRUE(VirtualStorePathsOf(kStore, L"C:\\Games", {L"", L"\\"}).empty());
}

}  // namespace
