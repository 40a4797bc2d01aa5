// A folder of the game that the player moved to another drive, leaving a link in its place.
// Under Wine: a Unix symbolic link inside the game folder to a folder on the small disk (a
// tmpfs, another volume), which Wine lists as a link and across which a rename answers
// ERROR_NOT_SAME_DEVICE, as across a junction to another volume on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "payload/extract/win32_file_system.h"
#include "payload/install/game_folder_work.h"
#include "payload/install/recovery.h"
#include "platform/handles.h"
#include "payload/extract/reserved_names.h"
#include "tests/payload/extract_support.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/rollback_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unix_side.h"

namespace {

// The folder moved to `elsewhere`, a symbolic link in its place, for as long as this lives.
class MovedToOtherDrive {
public:
    MovedToOtherDrive(const Text& folder, const Text& elsewhere)
        : folder_(UnixPath(folder)), elsewhere_(UnixPath(elsewhere)) {
        moved_ = !folder_.empty() && !elsewhere_.empty() && RunUnix(L"/bin/rm", {L"-rf", elsewhere_}) &&
                 RunUnix(L"/bin/mv", {folder_, elsewhere_}) && RunUnix(L"/bin/ln", {L"-s", elsewhere_, folder_});
    }
    ~MovedToOtherDrive() {
        static_cast<void>(RunUnix(L"/bin/rm", {L"-f", folder_}));
        static_cast<void>(RunUnix(L"/bin/rm", {L"-rf", elsewhere_}));
    }
    MovedToOtherDrive(const MovedToOtherDrive&) = delete;
    MovedToOtherDrive& operator=(const MovedToOtherDrive&) = delete;
    [[nodiscard]] bool moved() const { return moved_; }

private:
    Text folder_, elsewhere_;
    bool moved_ = false;
};

// Uninstalls as the action does, through the folder's owner.
Problem Uninstall(const Text& game) {
    Win32FileSystem files;
    GameFolderWork work(game, files, RetryingRealDisk());
    if (Problem opened = work.Open()) return opened;
    UninstallKept kept;
    return work.Uninstall({work.InFolder(L"patch.xp3"), work.InFolder(L"tovela_chs.exe")}, L" (original)", kept);
}

// What goes into the folder is staged on the other drive and the original it replaces is
// kept there, so that no rename crosses: the install leaves what the plain walk leaves, and
// the uninstall gives back what was there, on both drives, the link still a link.
TEST(OtherDrive, AFolderLinkedToAnotherDriveIsInstalledAndUninstalledThere) {
    const Text root = SmallDiskRoot();
    if (root.empty()) GTEST_SKIP() << "no small disk mounted (mounting a tmpfs needs root): no other volume to link to";
    const GameAndTwin twin(L"other-drive-staged");
    const Text& game = twin.game;
    const Text linked = game + L"\\data";
    MovedToOtherDrive moved(linked, root + L"\\staged-data");
    ASSERT_TRUE(moved.moved()) << "the folder could not be moved to the small disk and linked";
    // The twin's too, so that the two differ by the install alone.
    MovedToOtherDrive plainMoved(twin.plain + L"\\data", root + L"\\plain-data");
    ASSERT_TRUE(plainMoved.moved());
    ASSERT_TRUE(GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "the stand-in: a link";
    const FolderSnapshot before = TakeSnapshot(game);  // through the link: the other drive's too
    const Outcome expected = ExtractOnDisk(twin.archive, twin.plain);
    WriteTestFile(twin.plain + L"\\tovela_chs.exe", kLauncherBytes);

    const StagedRun run = InstallStaged(twin.archive, game);
    ASSERT_TRUE(run.committed) << "stopped: cause " << static_cast<int>(run.failure) << ", " << ToUtf8(run.path);
    EXPECT_EQ(run.result, expected.result);
    EXPECT_EQ(DifferencesFromPlain(twin.plain, game), "");
    EXPECT_EQ(GetFileAttributesW((linked + L"\\~tvc~stage").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((linked + L"\\~tvc~originals").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the read me's original kept on the other drive";
    EXPECT_EQ(GetFileAttributesW(JournalPath(game).c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(Uninstall(game), Problem{});
    EXPECT_EQ(ChangedSince(before, game), "");
    EXPECT_TRUE(GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "still a link";
}

// Installed before the folder was moved, its original is kept on this drive, where no rename
// from the other reaches: the uninstall names the folder, and nothing changes on either drive.
TEST(OtherDrive, AFolderLinkedToAnotherDriveThatNoRenameReachesIsNamedAndNothingChanges) {
    const Text root = SmallDiskRoot();
    if (root.empty()) GTEST_SKIP() << "no small disk mounted (mounting a tmpfs needs root): no other volume to link to";
    const GameAndTwin twin(L"other-drive");
    const Text& game = twin.game;
    ASSERT_TRUE(InstallStaged(twin.archive, game).committed);
    const Text linked = game + L"\\data";
    MovedToOtherDrive moved(linked, root + L"\\moved-data");
    ASSERT_TRUE(moved.moved()) << "the folder could not be moved to the small disk and linked";
    ASSERT_TRUE(GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "the stand-in: a link";
    const FolderSnapshot before = TakeSnapshot(game);
    const Problem problem = Uninstall(game);
    EXPECT_EQ(problem.cause, Cause::OtherDrive);
    EXPECT_EQ(ToUtf8(problem.path), ToUtf8(linked));
    EXPECT_EQ(ChangedSince(before, game), "");
}

// The installer killed at points of its commit into a folder on the other drive, then
// started again: the next run finds the staging folder there through the journal, and
// undoes or finishes the install there, leaving nothing of its own on either drive.
TEST(OtherDrive, AnInstallThereKilledMidwayIsUndoneOrFinishedThere) {
    const Text root = SmallDiskRoot();
    if (root.empty()) GTEST_SKIP() << "no small disk mounted (mounting a tmpfs needs root): no other volume to link to";
    const struct {
        const char* name;
        const wchar_t* mode;
        Recovery recovery;
    } cases[] = {
        {"killed before the commit's first rename", L"rename 1", Recovery::RolledBack},
        {"killed between the renames of the commit", L"rename 3", Recovery::RolledBack},
        {"killed after the commit's last rename", L"note 0", Recovery::RolledBack},
        {"killed after the commit was noted", L"noted 0", Recovery::Completed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameAndTwin twin(L"other-drive-killed");
        const Text& game = twin.game;
        const Text linked = game + L"\\data";
        MovedToOtherDrive moved(linked, root + L"\\killed-data");
        ASSERT_TRUE(moved.moved()) << "the folder could not be moved to the small disk and linked";
        const FolderSnapshot before = TakeSnapshot(game);

        ASSERT_EQ(RunVictim(c.mode, twin.archive, game), 9u) << "the installer was to be killed, not to end";
        ASSERT_TRUE(PathExists(linked + L"\\~tvc~stage")) << "the kill should leave the staging folder there";

        EXPECT_EQ(Recover(game), c.recovery);
        EXPECT_FALSE(PathExists(linked + L"\\~tvc~stage"));
        EXPECT_FALSE(PathExists(JournalPath(game)));
        if (c.recovery == Recovery::RolledBack) {
            EXPECT_EQ(ChangedSince(before, game), "");
        } else {
            EXPECT_EQ(ReadTestFile(linked + L"\\readme.txt"), "translated read me");
            EXPECT_TRUE(PathExists(linked + L"\\~tvc~originals")) << "its original kept there";
        }
        EXPECT_EQ(Recover(game), Recovery::NothingToDo) << "nothing is left for a third run";
        EXPECT_TRUE(GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "still a link";
    }
}

}  // namespace
