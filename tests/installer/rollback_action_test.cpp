/*
 * Checks that an install which fails or is killed halfway does not leave the game folder in a
 * mixed state. Failing installs run inside the test and are compared with a snapshot taken
 * beforehand. For a kill, a separate program starts the install and ends during its commit,
 * leaving a journal; the dialog's buttons are then pressed on that folder, and must undo the
 * install, finish its clean-up, or wait while the folder is claimed or a file is held. Times are
 * set before the first snapshot, because snapshots compare them too.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "payload/extract/reserved_names.h"
#include "platform/file_services.h"
#include "platform/handles.h"
#include "tests/installer/action_fixture.h"
#include "tests/installer/expected_texts.h"
#include "tests/installer/other_installer.h"
#include "tests/payload/folder_snapshot.h"
#include "payload/zip/zip_builder.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using RollbackAction = InstallerActions;

// data.xp3 replaces a file the game already has, while patch.xp3 is new, so an undo has both an
// original to put back and an addition to remove.
std::string Patch() {
    ZipEntry readOnly = FileEntry("data.xp3", "translated data");
    readOnly.externalAttributes = 0;
    return BuildZip({FileEntry("patch.xp3", "translated scenario"), readOnly, FolderEntry("data/"),
                     FileEntry("data/text.ks", "你好", 0)});
}

// Keeps only the direct children: the empty path is the folder itself, and a backslash marks
// something deeper, so "data" stays and "data\text.ks" is dropped. Names come in the snapshot's
// order, which the expected lists must follow.
std::vector<Text> NamesIn(const Text& folder) {
    std::vector<Text> names;
    for (const auto& [path, entry] : TakeSnapshot(folder))
        if (!path.empty() && path.find(L'\\') == Text::npos) names.push_back(path);
    return names;
}

// Call this after the last file is created, since adding a file renews the folder's own time of
// writing.
void OldTimes(const TempFolder& game) {
    for (const wchar_t* name : {L"tovela.exe", L"data.xp3"}) SetOldTimes(game / name);
    SetOldTimes(game.path());
}

TEST_F(RollbackAction, AFailedInstallSaysNothingChangedAndChangesNothing) {
    // The damage sits in the last member, so an install that wrote members straight into the game
    // folder would already have left patch.xp3 there.
    ZipEntry damaged = FileEntry("data/text.ks", "你好");
    damaged.crc = 0x12345678;
    struct Case {
        const char* name;
        std::string archive;
        const wchar_t* heldOpen;
        const char* message;
    } cases[] = {
        {"damaged last member", BuildZip({FileEntry("patch.xp3", "p"), FolderEntry("data/"), damaged}), nullptr,
         expected::kArchiveDamaged},
        {"game file in use", Patch(), L"data.xp3",
         expected::kFileInUse},
        {"launcher in use", Patch(), L"tovela_chs.exe",
         expected::kLauncherNotWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder(L"game");
        MakeGameFolder(folder);
        if (c.heldOpen) WriteTestFile(folder / c.heldOpen, "held");
        if (c.heldOpen) SetOldTimes(folder / c.heldOpen);
        OldTimes(folder);
        WriteArchive(c.archive);
        // Taken before the holder opens the file, because share mode 0 would keep the snapshot
        // from reading it. The holder is likewise released before the comparison.
        const FolderSnapshot before = TakeSnapshot(folder.path());
        UniqueFile holder;
        if (c.heldOpen)
            holder.reset(CreateFileW((folder / c.heldOpen).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        const ActionRun run = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        holder.reset();
        ASSERT_EQ(run.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(run.boxes[1].text), c.message);
        EXPECT_TRUE(run.dialogStillOpen);
        EXPECT_EQ(ChangedSince(before, folder.path()), "");
    }
}

// An installer killed in its commit, then started again on the same folder.
class KilledInstall : public InstallerActions {
protected:
    // Runs the victim program on the fixture's game folder and waits for its end. A failed ASSERT
    // in here leaves only this helper, not the test that called it.
    void KillDuringCommit(const wchar_t* mode) {
        const Text archive = RunDirectory() + L"\\database.bin";
        WriteArchive(Patch());
        // The paths are quoted because they may contain spaces. The mode is not, so "rename 3"
        // arrives as two arguments, rename and 3.
        Text command = Text(L"\"") + TOVELA_ROLLBACK_VICTIM + L"\" " + mode + L" none \"" + archive + L"\" \"" +
                       game.path() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into its command line, so it gets the string's own buffer and
        // not a constant.
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
        UniqueKernelHandle process(started.hProcess), thread(started.hThread);
        ASSERT_EQ(WaitForSingleObject(process.get(), 60'000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        // This exit code and the journal checked next show together that the process ended inside
        // its commit. Without both, the tests would be looking at an ordinary folder.
        ASSERT_EQ(code, 9u);
        ASSERT_TRUE(PathExists(JournalPath(game.path())));
    }
};

// The uninstall finds nothing to remove once the folder is put back, so it says that the patch is
// not installed and asks for no confirmation.
TEST_F(KilledInstall, TheUninstallFirstPutsTheFolderBack) {
    OldTimes(game);
    const FolderSnapshot before = TakeSnapshot(game.path());
    KillDuringCommit(L"rename 3");  // patch.xp3 is in place, the launcher not yet
    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDOK});
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(ToUtf8(run.boxes[0].text), "好像乃还没安装汉化耶");
    EXPECT_EQ(ChangedSince(before, game.path()), "");
}

TEST_F(KilledInstall, AJournalOfAnInstallThatStillWorksIsLeftAlone) {
    OldTimes(game);
    const FolderSnapshot before = TakeSnapshot(game.path());
    KillDuringCommit(L"rename 3");
    // Two states are compared here: this one, with the journal, must last while the folder is
    // claimed, and the one taken before the kill must return afterwards.
    const FolderSnapshot leftOver = TakeSnapshot(game.path());
    {
        // Stands for the installer that wrote the journal, still in its commit.
        const OtherInstaller other(game.path());
        // Without the claim the first press would undo the journal. The claim is released when
        // this block ends, ahead of the last press.
        ASSERT_TRUE(other.held());
        for (UnitRef button : {卸载汉化按钮, 安装汉化按钮}) {
            const ActionRun run = Press(button, game.path(), {IDOK});
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(ToUtf8(run.boxes[0].text), expected::kBusy);
            EXPECT_EQ(ChangedSince(leftOver, game.path()), "") << "the journal was taken as left over";
        }
    }
    // Free again: the journal is an interrupted install's, and is undone as before.
    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDOK});
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(ToUtf8(run.boxes[0].text), "好像乃还没安装汉化耶");
    EXPECT_EQ(ChangedSince(before, game.path()), "");
}

// What the undo cannot move back yet, another program holding it, stops either action
// before it looks at anything, naming the file; let go, the next press undoes as before.
TEST_F(KilledInstall, AFileAnotherProgramHoldsIsNamedAndTheFolderWaitsForIt) {
    OldTimes(game);
    const FolderSnapshot before = TakeSnapshot(game.path());
    KillDuringCommit(L"rename 3");  // patch.xp3 is in place, the launcher not yet
    const Text held = game / L"patch.xp3";
    {
        // Others may still read the file, but without FILE_SHARE_DELETE they cannot rename or
        // delete it, so the undo gets stuck on exactly this file.
        const UniqueFile holder(
            CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.valid());
        for (UnitRef button : {安装汉化按钮, 卸载汉化按钮}) {
            const ActionRun run = Press(button, game.path(), {IDOK});
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(ToUtf8(run.boxes[0].text),
                      "上次的汉化安装或卸载没有完成，安装程序还没能把游戏目录恢复原状，因为这个文件正被其他程序使用：\r\n" +
                          ToUtf8(held) + "\r\n请先关闭游戏（以及可能打开着这个文件的其他程序），然后再试一次。");
            EXPECT_TRUE(PathExists(JournalPath(game.path()))) << "the journal waits for the next run";
        }
    }
    // The holder closed with the block above, so the undo can now move the file and the folder
    // returns to its first snapshot.
    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDOK});
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(ToUtf8(run.boxes[0].text), "好像乃还没安装汉化耶");
    EXPECT_EQ(ChangedSince(before, game.path()), "");
}

// Here the commit had got past its renames, so the leftovers are cleared away and a full install
// follows, with the usual two boxes.
TEST_F(KilledInstall, TheNextInstallFinishesTheCleanUpThenInstalls) {
    KillDuringCommit(L"noted 0");  // in place, backups and journal still there
    const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_FALSE(run.dialogStillOpen);
    // With the installs' record, and data.xp3 as it was before the first, kept aside.
    EXPECT_EQ(NamesIn(game.path()), (std::vector<Text>{L"data", L"data.xp3", L"patch.xp3", L"tovela.exe",
                                                       L"tovela_chs.exe", L"~tvc~originals", L"~tvc~record"}));
    EXPECT_EQ(NamesIn(game / L"data"), std::vector<Text>{L"text.ks"});
    EXPECT_EQ(ReadTestFile(game / L"tovela_chs.exe"), Payload());
    EXPECT_EQ(ReadTestFile(game / L"data.xp3"), "translated data");
}

}  // namespace
