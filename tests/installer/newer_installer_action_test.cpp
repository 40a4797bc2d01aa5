// A game folder that a newer installer has worked on: both buttons send the player to
// that installer and change nothing. A journal or record cut short by a kill is no
// newer installer's: the buttons work on as ever.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/installer/action_fixture.h"
#include "tests/installer/expected_texts.h"
#include "tests/payload/folder_snapshot.h"
#include "payload/zip/zip_builder.h"
#include "tests/support/test_data.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using NewerInstaller = InstallerActions;

std::string Sample(const wchar_t* name) { return ReadTestData(Text(L"formats\\") + name); }

// The cases share one game folder and differ in the file that marks the newer installer and in the
// button pressed.
TEST_F(NewerInstaller, BothButtonsSendThePlayerToItAndChangeNothing) {
    WriteArchive(BuildZip({FileEntry("patch.xp3", "translated scenario")}));
    WriteTestFile(game / L"tovela_chs.exe", "launcher");  // installed, so that an uninstall would show
    WriteTestFile(game / L"patch.xp3", "patch");
    struct Case {
        const char* name;
        UnitRef button;
        const wchar_t* file;    // in the game folder
        const wchar_t* sample;  // what it holds
    } cases[] = {
        {"install, newer journal", 安装汉化按钮, L"~tvc~journal", L"journal_newer_version.txt"},
        {"uninstall, newer journal", 卸载汉化按钮, L"~tvc~journal", L"journal_newer_version.txt"},
        {"install, a newer kind of journal line", 安装汉化按钮, L"~tvc~journal", L"journal_newer_kind.txt"},
        {"install, newer record", 安装汉化按钮, L"~tvc~record", L"record_newer_version.txt"},
        {"uninstall, newer record", 卸载汉化按钮, L"~tvc~record", L"record_newer_version.txt"},
        {"uninstall, a newer kind of record line", 卸载汉化按钮, L"~tvc~record", L"record_newer_kind.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile(game / c.file, Sample(c.sample));
        // Taken after the sample is written, so the journal or record itself must also survive the
        // press unchanged.
        const FolderSnapshot before = TakeSnapshot(game.path());
        const ActionRun run = Press(c.button, game.path(), {IDOK});
        // Also guards the indexing below, since boxes[0] does not exist when nothing was shown.
        ASSERT_EQ(run.boxes.size(), 1u) << "only that box, no terms and no confirmation";
        EXPECT_EQ(ToUtf8(run.boxes[0].title), expected::kNewerTitle);
        EXPECT_EQ(ToUtf8(run.boxes[0].text), expected::kNewer);
        EXPECT_TRUE(run.dialogStillOpen);
        EXPECT_FALSE(run.labelVisible);
        EXPECT_EQ(ChangedSince(before, game.path()), "");
        // The next case must start without this file. A newer journal left behind could bring up
        // the same box in the record cases, which would then pass without the record being looked
        // at. Hence the ASSERT: if the file cannot be deleted, the later cases prove nothing.
        ASSERT_TRUE(DeleteFileW((game / c.file).c_str()));
    }
}

// Unlike a newer journal, a torn one does not stop the install: the terms and completion boxes
// both appear, and the journal is gone at the end.
TEST_F(NewerInstaller, ATornJournalIsAKilledInstallsAndTheInstallGoesAhead) {
    WriteArchive(BuildZip({FileEntry("patch.xp3", "translated scenario")}));
    WriteTestFile(game / L"~tvc~journal", Sample(L"journal_torn.txt"));
    const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(ToUtf8(run.boxes[1].text), "汉化顺利安装完成了 _(:3 」∠)_");
    EXPECT_EQ(ReadTestFile(game / L"patch.xp3"), "translated scenario");
    EXPECT_FALSE(PathExists(game / L"~tvc~journal"));
}

// The record cannot say what was installed, yet the launcher and patch.xp3 still have to go. The
// game's own data.xp3 has to stay, which the last check makes sure of.
TEST_F(NewerInstaller, ATornRecordLeavesTheUninstallOfThePatchAndLauncher) {
    WriteTestFile(game / L"tovela_chs.exe", "launcher");
    WriteTestFile(game / L"patch.xp3", "patch");
    WriteTestFile(game / L"~tvc~record", Sample(L"record_torn.txt"));
    // IDYES agrees to the uninstall and IDOK closes the completion box; a newer record would have
    // given a single box instead.
    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(ToUtf8(run.boxes[1].text), "汉化卸载完成了 _(:3 」∠)_");
    EXPECT_FALSE(PathExists(game / L"tovela_chs.exe"));
    EXPECT_FALSE(PathExists(game / L"patch.xp3"));
    EXPECT_EQ(ReadTestFile(game / L"data.xp3"), "original data");
}

}  // namespace
