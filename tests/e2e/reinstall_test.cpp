// The patch installed again through the real installer: a repair after the game's updater
// rewrote and deleted some of its files, and the next version of the patch over the
// first. Each ends with the folder as its archive says, and the uninstall after it gives
// the game back as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "payload/zip/zip_builder.h"
#include "platform/handles.h"
#include "tests/e2e/player_session.h"
#include "tests/e2e/player_texts.h"

namespace {

// The game's own files, the members, the launcher and the record, and the originals kept
// as `kept` names them; every member's bytes.
void ExpectAsTheArchiveSays(const Text& folder, const std::vector<PatchMember>& members,
                            const std::vector<std::pair<Text, std::string>>& gameFiles,
                            const std::vector<std::string>& kept = {}) {
    const FolderSnapshot now = TakeSnapshot(folder);
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : gameFiles) expected.push_back(ToUtf8(name));
    for (const PatchMember& member : members) expected.push_back(ToUtf8(member.path) + (member.folder ? "\\" : ""));
    expected.push_back("tovela_chs.exe");
    expected.push_back("~tvc~record");
    expected.insert(expected.end(), kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(PathsOf(now), expected);
    const auto holds = [&](const Text& path, const std::string& bytes) {
        const auto found = now.find(path);
        ASSERT_NE(found, now.end()) << ToUtf8(path);
        EXPECT_TRUE(found->second.bytes == bytes) << ToUtf8(path) << " does not hold the expected bytes";
    };
    for (const PatchMember& member : members)
        if (!member.folder) holds(member.path, member.bytes);
    for (const auto& [name, bytes] : gameFiles)
        if (std::none_of(members.begin(), members.end(), [&](const PatchMember& m) { return m.path == name; }))
            holds(name, bytes);
}

void Rewrite(const Text& path, const std::string& bytes, bool keepTime) {
    WIN32_FILE_ATTRIBUTE_DATA was{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &was)) << ToUtf8(path);
    WriteTestFile(path, bytes);
    if (!keepTime) return;
    const UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file && SetFileTime(file.get(), nullptr, nullptr, &was.ftLastWriteTime)) << ToUtf8(path);
}

TEST(Reinstall, ARepairPutsBackWhatTheGamesUpdaterChangedAndTheUninstallGivesTheGameBack) {
    const GameFolder game(L"游戏");
    const OwnDesktop desktop;
    const FolderSnapshot before = TakeSnapshot(game.path());
    PlayerSession session;
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    ASSERT_NO_FATAL_FAILURE(session.Install(game.path()));

    // The updater: one file rewritten with its size and time kept, one with other bytes,
    // one deleted.
    const std::vector<PatchMember>& members = PatchMembers();
    const Text patch = game.path() + L"\\patch.xp3";
    ASSERT_NO_FATAL_FAILURE(Rewrite(patch, std::string(members[0].bytes.size(), 'u'), true));
    ASSERT_NO_FATAL_FAILURE(Rewrite(game.path() + L"\\data\\剧本.ks", "updated by the game", false));
    ASSERT_TRUE(DeleteFileW((game.path() + L"\\data\\scenario.ks").c_str()));
    const FolderSnapshot damaged = TakeSnapshot(game.path());

    ASSERT_NO_FATAL_FAILURE(session.Install(game.path()));
    ExpectAsTheArchiveSays(game.path(), members, GameFolder::GameFiles());
    // The rest was left alone: not even its time moved.
    const FolderSnapshot repaired = TakeSnapshot(game.path());
    const Text untouched = L"data\\立绘\\乗.txt";
    EXPECT_EQ(repaired.at(untouched).lastWrite, damaged.at(untouched).lastWrite);

    ASSERT_NO_FATAL_FAILURE(session.Uninstall(game.path()));
    EXPECT_EQ(ChangedSince(before, game.path()), "") << "the uninstall gives the folder back";
    session.Quit();
}

TEST(Reinstall, AnUpgradeTakesAwayWhatTheNewPatchNoLongerHasAndTheUninstallGivesTheGameBack) {
    const GameFolder game(L"游戏");
    const OwnDesktop desktop;
    const FolderSnapshot before = TakeSnapshot(game.path());
    // 1.0 replaces one of the game's files and has a folder of its own; 1.1 has neither,
    // other bytes for one file and a new one.
    std::vector<PatchMember> first = PatchMembers();
    first.push_back({L"data.xp3", false, "data of the patch 1.0", first[0].dosDateTime});
    std::vector<PatchMember> next;
    for (const PatchMember& member : PatchMembers())
        if (member.path.rfind(L"data\\立绘", 0) != 0) next.push_back(member);
    next[0].bytes = NoiseBytes(310'000, 8);
    next.push_back({L"data\\新.ks", false, "new in 1.1", next[0].dosDateTime});

    PlayerSession session;
    const Text database = session.download().folder() + L"\\database.bin";
    WriteTestFile(database, PatchArchiveOf(first));
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    ASSERT_NO_FATAL_FAILURE(session.Install(game.path()));
    ExpectAsTheArchiveSays(game.path(), first, GameFolder::GameFiles(),
                           {"~tvc~originals\\", "~tvc~originals\\p0\\", "~tvc~originals\\p0\\o0"});

    WriteTestFile(database, PatchArchiveOf(next));
    ASSERT_NO_FATAL_FAILURE(session.Install(game.path()));
    ExpectAsTheArchiveSays(game.path(), next, GameFolder::GameFiles());  // the original back, its folders gone

    ASSERT_NO_FATAL_FAILURE(session.Uninstall(game.path()));
    EXPECT_EQ(ChangedSince(before, game.path()), "") << "the uninstall gives the folder back";
    session.Quit();
}

}  // namespace
