/*
 * Holds the journal of an install or uninstall to its text format, from both sides. Stored
 * journals and short texts go through ReadJournal, and lines made by the journal_line functions
 * are read back and compared with what went in. Two rules run through the tests: a newer build's
 * journal yields its flag and no plan or times, while one cut short yields the lines that are
 * whole. Installs fill `plan`, uninstalls `removal`, and an upgrade fills both.
 */
#include <gtest/gtest.h>

#include <string>

#include "payload/install/journal.h"
#include "tests/support/test_data.h"

namespace {
Text Formats(const wchar_t* name) { return Text(L"formats\\") + name; }

// Bytes as this build leaves them in a game folder: every later build must read them so.
TEST(Journal, WhatAnInstallOfThisFormatWroteIsReadBack) {
    const JournalState state = ReadJournal(ReadTestData(Formats(L"journal_install_v1.txt")));
    EXPECT_FALSE(state.writtenByNewerBuild);
    // The size checks before an index are ASSERTs, since an EXPECT would go on and read past the
    // end of a short list.
    ASSERT_EQ(state.times.size(), 2u);
    EXPECT_EQ(state.times[0].first, L"C:\\games\\Tovela");
    EXPECT_EQ(state.times[0].second, 132537600000000000ull);
    // A folder noted and then not made is not the install's to remove.
    EXPECT_EQ(state.folders, std::vector<Text>{L"C:\\games\\Tovela\\data"});
    ASSERT_EQ(state.plan.size(), 5u);
    EXPECT_EQ(state.plan[0].id, 0u);
    EXPECT_TRUE(state.plan[0].hadOriginal);
    EXPECT_FALSE(state.plan[0].folder);
    EXPECT_EQ(state.plan[1].finalPath, L"C:\\games\\Tovela\\汉化 说明.txt");
    EXPECT_FALSE(state.plan[1].hadOriginal);
    // Zero is a real kept number. Comparing with an optional tells it from an entry that has none.
    EXPECT_EQ(state.plan[2].kept, std::optional<std::uint32_t>(0));
    EXPECT_EQ(state.plan[2].id, 2u);
    EXPECT_TRUE(state.plan[2].hadOriginal);
    EXPECT_TRUE(state.plan[3].folder);
    EXPECT_FALSE(state.plan[3].hadOriginal);
    EXPECT_EQ(state.plan[3].finalPath, L"C:\\games\\Tovela\\font");
    // `folder` and `hadOriginal` are independent: the entry before is a new folder, this one takes
    // the place of something that was there.
    EXPECT_TRUE(state.plan[4].folder);
    EXPECT_TRUE(state.plan[4].hadOriginal);
    EXPECT_TRUE(state.renamed);
}

TEST(Journal, WhatAnUninstallOfThisFormatWroteIsReadBack) {
    const JournalState state = ReadJournal(ReadTestData(Formats(L"journal_uninstall_v1.txt")));
    EXPECT_FALSE(state.writtenByNewerBuild);
    EXPECT_EQ(state.times.size(), 2u);
    ASSERT_EQ(state.removal.size(), 4u);
    EXPECT_EQ(state.removal[0].kind, RemovalStep::Kind::Aside);
    EXPECT_EQ(state.removal[1].kind, RemovalStep::Kind::Back);
    EXPECT_EQ(state.removal[1].path, L"C:\\games\\Tovela\\data.xp3");
    EXPECT_EQ(state.removal[3].id, 2u);
    EXPECT_EQ(state.emptied.size(), 3u);
    ASSERT_EQ(state.finalTimes.size(), 1u);
    // The outer parentheses are needed: the macro would otherwise split its arguments at the comma
    // between the pair's types.
    EXPECT_EQ(state.finalTimes[0], (std::pair<Text, FileTime>{L"C:\\games\\Tovela", 130000000000000000ull}));
    EXPECT_TRUE(state.renamed);
}

// An install over an earlier one: what its archive no longer has moves aside, a kept
// original goes back, and what that empties goes, with the uninstall's own lines.
TEST(Journal, WhatAnUpgradeOfThisFormatWroteIsReadBack) {
    const JournalState state = ReadJournal(ReadTestData(Formats(L"journal_upgrade_v1.txt")));
    EXPECT_FALSE(state.writtenByNewerBuild);
    EXPECT_EQ(state.times.size(), 2u);
    // One journal fills both lists here: `plan` with what the new archive brings, `removal` with
    // what is left over from the earlier install.
    ASSERT_EQ(state.plan.size(), 3u);
    EXPECT_TRUE(state.plan[2].folder);
    ASSERT_EQ(state.removal.size(), 3u);
    EXPECT_EQ(state.removal[0].kind, RemovalStep::Kind::Aside);
    EXPECT_EQ(state.removal[0].path, L"C:\\games\\Tovela\\old only.txt");
    EXPECT_EQ(state.removal[2].kind, RemovalStep::Kind::Back);
    EXPECT_EQ(state.removal[2].path, L"C:\\games\\Tovela\\data.xp3");
    EXPECT_EQ(state.emptied.size(), 3u);
    // Unlike the uninstall's journal above, this one sets no final folder times.
    EXPECT_TRUE(state.finalTimes.empty());
    EXPECT_TRUE(state.renamed);
}

// Version 2, written only where a folder on another drive has a staging folder of its own
// (G): what is moved for a path below it is staged, and kept, there.
TEST(Journal, StagingFoldersOnOtherDrivesAreReadBack) {
    const JournalState state = ReadJournal(ReadTestData(Formats(L"journal_install_v2.txt")));
    EXPECT_FALSE(state.writtenByNewerBuild);
    EXPECT_EQ(state.stagingElsewhere, std::vector<Text>{L"C:\\games\\Tovela\\data"});
    ASSERT_EQ(state.plan.size(), 4u);
    // This journal holds its whole plan but not the renaming, so a full plan alone must not be
    // read as a finished one.
    EXPECT_FALSE(state.renamed);
    const Text game = L"C:\\games\\Tovela";
    // The folder returned is spelled as in the list, even for a path that says DATA. "database"
    // only begins like "data", so it falls back to the game folder, as does a path under none of
    // the listed folders.
    const struct {
        const wchar_t* path;
        const wchar_t* ownFolders;
    } cases[] = {
        {L"C:\\games\\Tovela\\patch.xp3", L"C:\\games\\Tovela"},
        {L"C:\\games\\Tovela\\data\\readme.txt", L"C:\\games\\Tovela\\data"},
        {L"C:\\games\\Tovela\\DATA\\scenario\\first.ks", L"C:\\games\\Tovela\\data"},
        {L"C:\\games\\Tovela\\database\\x", L"C:\\games\\Tovela"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OwnFoldersFor(state.stagingElsewhere, game, c.path), c.ownFolders) << ToUtf8(c.path);
    EXPECT_EQ(journal_line::Header(), "tovela-chs-journal 1\n") << "every other journal as version 1 writes it";
    EXPECT_EQ(journal_line::Header(true), "tovela-chs-journal 2\n");
}

// Twenty nines do not fit in 64 bits, yet they are still a number above ours, so overflow has to
// count as newer and not as damage. A version that is no number, or a line whose kind is no
// letter, does not make a journal newer.
TEST(Journal, ANewerBuildsJournalIsTakenForNothingButThat) {
    const struct {
        const char* what;
        std::string bytes;
        bool newer;
    } cases[] = {
        {"a higher version", ReadTestData(Formats(L"journal_newer_version.txt")), true},
        {"a whole line of a kind this build does not know", ReadTestData(Formats(L"journal_newer_kind.txt")), true},
        {"a version far past ours", "tovela-chs-journal 99999999999999999999\n", true},
        {"such a line cut short: a kill, not a newer build", ReadTestData(Formats(L"journal_torn.txt")), false},
        {"a damaged line that is no kind at all", "tovela-chs-journal 1\n\x01\x02 x\nC\n", false},
        {"a version that is no number", "tovela-chs-journal x\nC\n", false},
    };
    for (const auto& c : cases) {
        const JournalState state = ReadJournal(c.bytes);
        EXPECT_EQ(state.writtenByNewerBuild, c.newer) << c.what;
        // Empty lists therefore do not mean that nothing was done; whoever reads a journal has to
        // look at writtenByNewerBuild first.
        if (c.newer) {
            EXPECT_TRUE(state.plan.empty() && state.times.empty()) << c.what << ": nothing of it is for this build";
        }
    }
    // The torn one is read as far as it is whole.
    const JournalState torn = ReadJournal(ReadTestData(Formats(L"journal_torn.txt")));
    // The plan entry and the folder time in front of the torn line are still there to be undone.
    EXPECT_EQ(torn.plan.size(), 1u);
    EXPECT_EQ(torn.times.size(), 1u);
}

// A line counts only once its line end is written. The fourth case has a whole P line and then a
// bare "C", so one entry is planned and `renamed` stays false. Without a whole header no line
// counts, not even the whole ones after it.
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

// The ids 7, 2 and 3 are out of order on purpose of the check: entries come back in the order
// written, each with its own id and not its position. The paths hold spaces and Chinese
// characters, which must survive the trip.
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
    // No later line says that the folder was not made, so the note written ahead of it is enough
    // to list it.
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
// Covers the lines the test before leaves out: a planned file whose original is kept, both removal
// steps, a folder to remove if empty and a final folder time.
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
    // A kept original is still an original: the flag has to come back beside the number.
    EXPECT_TRUE(state.plan[0].hadOriginal);
    EXPECT_EQ(state.plan[0].finalPath, kept.finalPath);
    ASSERT_EQ(state.removal.size(), 2u);
    EXPECT_EQ(state.removal[0].kind, RemovalStep::Kind::Aside);
    EXPECT_EQ(state.removal[0].path, aside.path);
    EXPECT_EQ(state.removal[1].kind, RemovalStep::Kind::Back);
    // The same 12 as in the plan entry's `kept`: a Back step names the original it returns by its
    // kept number.
    EXPECT_EQ(state.removal[1].id, 12u);
    EXPECT_EQ(state.emptied, std::vector<Text>{L"D:\\游戏\\字体"});
    ASSERT_EQ(state.finalTimes.size(), 1u);
    EXPECT_EQ(state.finalTimes[0], (std::pair<Text, FileTime>{L"D:\\游戏", 99}));
    EXPECT_TRUE(state.renamed);
}
}  // namespace
