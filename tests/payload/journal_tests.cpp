#include <gtest/gtest.h>

#include <string>

#include "payload/install/journal.h"

namespace {
// Bytes as an earlier build of the installer left them in a game folder: whatever this
// build writes, it must still read these.
const std::string kEarlierJournal =
    "tovela-chs-journal 1\n"
    "T 132537600000000000 C:\\games\\Tovela\n"
    "D C:\\games\\Tovela\\data\n"
    "D C:\\games\\Tovela\\movie\n"
    "d C:\\games\\Tovela\\movie\n"
    "P 0 1 C:\\games\\Tovela\\patch.xp3\n"
    "P 1 0 C:\\games\\Tovela\\汉化 说明.txt\n"
    "F 0 C:\\games\\Tovela\\font\n"
    "C\n";

TEST(Journal, WhatAnEarlierBuildWroteIsReadBack) {
    const JournalState state = ReadJournal(kEarlierJournal);
    ASSERT_EQ(state.times.size(), 1u);
    EXPECT_EQ(state.times[0].first, L"C:\\games\\Tovela");
    EXPECT_EQ(state.times[0].second, 132537600000000000ull);
    // A folder noted and then not made is not the install's to remove.
    EXPECT_EQ(state.folders, std::vector<Text>{L"C:\\games\\Tovela\\data"});
    ASSERT_EQ(state.plan.size(), 3u);
    EXPECT_EQ(state.plan[0].id, 0u);
    EXPECT_TRUE(state.plan[0].hadOriginal);
    EXPECT_FALSE(state.plan[0].folder);
    EXPECT_EQ(state.plan[1].finalPath, L"C:\\games\\Tovela\\汉化 说明.txt");
    EXPECT_FALSE(state.plan[1].hadOriginal);
    EXPECT_TRUE(state.plan[2].folder);
    EXPECT_EQ(state.plan[2].finalPath, L"C:\\games\\Tovela\\font");
    EXPECT_TRUE(state.renamed);
}

TEST(Journal, WhatAKillCutShortIsNotTaken) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t planned;
        bool renamed;
    } cases[] = {
        {"nothing at all", "", 0, false},
        {"a header cut short", "tovela-chs-jour", 0, false},
        {"no header: nothing was changed yet", "P 0 0 C:\\g\\a.txt\nC\n", 0, false},
        {"the last line without its end", "tovela-chs-journal 1\nP 0 0 C:\\g\\a.txt\nC", 1, false},
        {"a plan line cut inside its numbers", "tovela-chs-journal 1\nP 0 0 C:\\g\\a.txt\nP 1", 1, false},
    };
    for (const Case& c : cases) {
        const JournalState state = ReadJournal(c.bytes);
        EXPECT_EQ(state.plan.size(), c.planned) << c.what;
        EXPECT_EQ(state.renamed, c.renamed) << c.what;
    }
}

TEST(Journal, TheLinesItWritesReadBackAsWritten) {
    const PlanEntry file{7, false, true, L"D:\\游戏 文件夹\\patch.xp3"};
    const PlanEntry folder{2, true, false, L"D:\\游戏 文件夹\\字体"};
    const PlanEntry replacing{3, true, true, L"D:\\游戏 文件夹\\剧本"};  // over a folder the installs made
    const std::string bytes = journal_line::Header() + journal_line::FolderTime(L"D:\\游戏 文件夹", 42) +
                              journal_line::FolderAboutToBeMade(L"D:\\游戏 文件夹\\新") +
                              journal_line::Planned(file) + journal_line::Planned(folder) +
                              journal_line::Planned(replacing) + journal_line::Renamed();
    const JournalState state = ReadJournal(bytes);
    ASSERT_EQ(state.times.size(), 1u);
    EXPECT_EQ(state.times[0].first, L"D:\\游戏 文件夹");
    EXPECT_EQ(state.folders, std::vector<Text>{L"D:\\游戏 文件夹\\新"});
    ASSERT_EQ(state.plan.size(), 3u);
    EXPECT_EQ(state.plan[0].id, 7u);
    EXPECT_TRUE(state.plan[0].hadOriginal);
    EXPECT_EQ(state.plan[0].finalPath, file.finalPath);
    EXPECT_TRUE(state.plan[1].folder);
    EXPECT_FALSE(state.plan[1].hadOriginal);
    EXPECT_EQ(state.plan[1].finalPath, folder.finalPath);
    EXPECT_TRUE(state.plan[2].folder);
    EXPECT_TRUE(state.plan[2].hadOriginal);
    EXPECT_EQ(state.plan[2].id, 3u);
    EXPECT_EQ(state.plan[2].finalPath, replacing.finalPath);
    EXPECT_TRUE(state.renamed);
}
TEST(Journal, KeptOriginalsAndAnUninstallsLinesReadBackAsWritten) {
    PlanEntry kept{3, false, true, L"D:\\游戏\\data.xp3"};
    kept.kept = 12;
    const RemovalStep aside{RemovalStep::Kind::Aside, 0, L"D:\\游戏\\汉化 说明.txt"};
    const RemovalStep back{RemovalStep::Kind::Back, 12, L"D:\\游戏\\data.xp3"};
    const std::string bytes = journal_line::Header() + journal_line::Planned(kept) + journal_line::Planned(aside) +
                              journal_line::Planned(back) + journal_line::RemoveIfEmpty(L"D:\\游戏\\字体") +
                              journal_line::FinalFolderTime(L"D:\\游戏", 99) + journal_line::Renamed();
    const JournalState state = ReadJournal(bytes);
    ASSERT_EQ(state.plan.size(), 1u);
    EXPECT_EQ(state.plan[0].kept, std::optional<std::uint32_t>(12));
    EXPECT_TRUE(state.plan[0].hadOriginal);
    EXPECT_EQ(state.plan[0].finalPath, kept.finalPath);
    ASSERT_EQ(state.removal.size(), 2u);
    EXPECT_EQ(state.removal[0].kind, RemovalStep::Kind::Aside);
    EXPECT_EQ(state.removal[0].path, aside.path);
    EXPECT_EQ(state.removal[1].kind, RemovalStep::Kind::Back);
    EXPECT_EQ(state.removal[1].id, 12u);
    EXPECT_EQ(state.emptied, std::vector<Text>{L"D:\\游戏\\字体"});
    ASSERT_EQ(state.finalTimes.size(), 1u);
    EXPECT_EQ(state.finalTimes[0], (std::pair<Text, FileTime>{L"D:\\游戏", 99}));
    EXPECT_TRUE(state.renamed);
}
}  // namespace
