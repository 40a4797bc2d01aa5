// A whole install and uninstall with the real installer, as a player does them, on game
// folders whose paths an ANSI build would break: Chinese, a GBK character whose second
// byte is a backslash, and characters that GBK cannot carry at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/player_session.h"
#include "tests/e2e/player_texts.h"

namespace {

// Ticks are FILETIME units of 100 ns since 1601, held in one 64-bit number and split here into its
// two halves; 0 reads as 1601-01-01 00:00:00.000 UTC. The text goes only into failure messages, so
// a value Windows cannot convert gives a placeholder instead of failing the test.
std::string Shown(std::uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME parts{};
    if (!FileTimeToSystemTime(&time, &parts)) return "(no time)";
    char text[64];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u UTC", parts.wYear, parts.wMonth, parts.wDay,
             parts.wHour, parts.wMinute, parts.wSecond, parts.wMilliseconds);
    return text;
}

// Compared without printing the bytes, which run to hundreds of kilobytes.
void ExpectSameFile(const SnapshotEntry& found, const std::string& bytes, const Text& path) {
    EXPECT_FALSE(found.folder) << ToUtf8(path) << " is a folder";
    EXPECT_EQ(found.bytes.size(), bytes.size()) << ToUtf8(path);
    EXPECT_TRUE(found.bytes == bytes) << ToUtf8(path) << " does not hold the expected bytes";
}

// Checks the set of names first, then the contents of the patch's members, of the game's own files
// and of the launcher. The expected list is the old names plus the new ones, so a patch member
// named like a game file would be listed twice and fail: the install may add files but replace
// none.
void ExpectInstalled(const FolderSnapshot& before, const FolderSnapshot& installed) {
    std::vector<std::string> expectedPaths = PathsOf(before);
    for (const PatchMember& member : PatchMembers()) {
        expectedPaths.push_back(ToUtf8(member.path) + (member.folder ? "\\" : ""));
    }
    expectedPaths.push_back("tovela_chs.exe");
    expectedPaths.push_back("~tvc~record");  // what the install did, for the uninstall
    // Vectors compare element by element, so the names appended above must be sorted in among the
    // old ones.
    std::sort(expectedPaths.begin(), expectedPaths.end());
    EXPECT_EQ(PathsOf(installed), expectedPaths) << "the game folder after the install";

    for (const PatchMember& member : PatchMembers()) {
        const auto found = installed.find(member.path);
        if (found == installed.end()) continue;  // reported above
        if (member.folder) {
            EXPECT_TRUE(found->second.folder) << ToUtf8(member.path) << " is not a folder";
            // A folder has no bytes to compare, and its write time is not checked.
            continue;
        }
        ExpectSameFile(found->second, member.bytes, member.path);
        // The time must match to the tick: an installer that left the moment of extraction on the
        // file would fail here.
        EXPECT_EQ(found->second.lastWrite, Ticks(MemberTime(member)))
            << ToUtf8(member.path) << " was last written " << Shown(found->second.lastWrite) << ", its DOS time is "
            << Shown(Ticks(MemberTime(member)));
    }
    for (const auto& [path, entry] : before) {
        const auto found = installed.find(path);
        if (path.empty() || found == installed.end()) continue;  // the folder itself takes the new files
        ExpectSameFile(found->second, entry.bytes, path);
        EXPECT_EQ(found->second.lastWrite, entry.lastWrite) << ToUtf8(path) << " was written to";
    }
    if (const auto launcher = installed.find(L"tovela_chs.exe"); launcher != installed.end()) {
        const std::string built = BuiltLauncher();
        // Stops an empty or unreadable build from being compared as if it were the launcher.
        ASSERT_GT(built.size(), 2u);
        ExpectSameFile(launcher->second, built, L"tovela_chs.exe");
    }
}

// The ASSERTs leave only this function; the calling test goes on to its uninstall.
void ExpectShortcutTo(const Text& linkPath, const Text& gameFolder) {
    const ShortcutContents link = ReadShortcut(linkPath);
    ASSERT_TRUE(PathExists(linkPath)) << "no shortcut " << ToUtf8(linkPath);
    ASSERT_TRUE(link.loaded) << "the shortcut does not load, error 0x" << std::hex << link.loadResult;
    const Text launcher = gameFolder + L"\\tovela_chs.exe";
    EXPECT_EQ(ToUtf8(link.target), ToUtf8(launcher));
    // The stored path is compared only when the ANSI code page can carry the launcher's path. For
    // a Korean folder name under GBK it cannot, and the resolved target above is the check that
    // counts.
    if (std::string ansi; EncodeCodePage(launcher, GetACP(), ansi)) {
        EXPECT_EQ(ToUtf8(link.rawPath), ToUtf8(launcher));
    }
    EXPECT_EQ(ToUtf8(link.description), ToUtf8(kShortcutDescription));
    // The working folder must end in a backslash, unlike the folder the test passes in.
    EXPECT_EQ(ToUtf8(link.workingFolder), ToUtf8(gameFolder + L"\\"));
    EXPECT_EQ(ToUtf8(link.arguments), "");
}

struct FolderCase {
    // Becomes the last part of the test's name, so it must be unique and hold only ASCII letters,
    // digits and underscores.
    const char* name;
    const wchar_t* folder;
    bool screenshots;  // one case is enough to show every box
};

class InstallAndUninstall : public testing::TestWithParam<FolderCase> {};

// One installer run does both halves, so the uninstall is also tested right after an install in
// the same process. The snapshot taken before the session starts is the reference for both.
TEST_P(InstallAndUninstall, EveryMemberArrivesThenTheFolderIsAsBefore) {
    const FolderCase& c = GetParam();
    const GameFolder game(c.folder);
    const OwnDesktop desktop;
    const FolderSnapshot before = TakeSnapshot(game.path());
    // The starting folder must hold just the laid-out game files, or the later comparisons would
    // rest on a wrong base.
    ASSERT_EQ(PathsOf(before).size(), GameFolder::GameFiles().size());

    ScreenshotNames shots;
    if (c.screenshots) {
        shots = {L"install_terms", L"install_running", L"install_done", L"uninstall_confirm", L"uninstall_done"};
    }
    PlayerSession session;
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    ASSERT_NO_FATAL_FAILURE(session.Install(game.path(), shots));
    const FolderSnapshot installed = TakeSnapshot(game.path());
    ExpectInstalled(before, installed);
    ExpectShortcutTo(desktop.shortcut(), game.path());
    // Nothing but the shortcut may land on the desktop.
    EXPECT_EQ(PathsOf(TakeSnapshot(desktop.folder())), std::vector<std::string>{ToUtf8(kShortcutFile)});

    ASSERT_NO_FATAL_FAILURE(session.Uninstall(game.path(), shots));
    EXPECT_EQ(ChangedSince(before, game.path()), "") << "the uninstall gives the folder back";
    EXPECT_FALSE(PathExists(desktop.shortcut())) << "the uninstall removes the shortcut to this folder's launcher";
    session.Quit();
}

INSTANTIATE_TEST_SUITE_P(
    GameFolders, InstallAndUninstall,
    testing::Values(FolderCase{"chinese", L"《Tovela》中文版游戏", true},
                    // 乗 is 0x81 0x5C in GBK: last in the name, it looks like a trailing backslash.
                    FolderCase{"gbk_trail_byte_backslash", L"游戏乗", false},
                    FolderCase{"outside_gbk", L"한국어 게임", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
