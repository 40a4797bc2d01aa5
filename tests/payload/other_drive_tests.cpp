// A folder of the game that the player moved to another drive, leaving a link in its place.
// Under Wine: a Unix symbolic link inside the game folder to a folder on the small disk (a
// tmpfs, another volume), which Wine lists as a link and across which a rename answers
// ERROR_NOT_SAME_DEVICE, as across a junction to another volume on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "payload/extract/win32_file_system.h"
#include "payload/install/game_folder_work.h"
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

// The install and the uninstall name the folder on the other drive, and nothing changes on
// either drive: the walk into it, the renames that cannot cross, the undo.
TEST(OtherDrive, AFolderLinkedToAnotherDriveIsNamedAndNothingChangesOnEitherDrive) {
    const Text root = SmallDiskRoot();
    if (root.empty()) GTEST_SKIP() << "no small disk mounted (mounting a tmpfs needs root): no other volume to link to";
    for (const bool uninstall : {false, true}) {
        SCOPED_TRACE(uninstall ? "the uninstall" : "the install");
        const GameAndTwin twin(L"other-drive");
        const Text& game = twin.game;
        if (uninstall) {
            ASSERT_TRUE(InstallStaged(twin.archive, game).committed);
        }
        const Text linked = game + L"\\data";
        MovedToOtherDrive moved(linked, root + L"\\moved-data");
        ASSERT_TRUE(moved.moved()) << "the folder could not be moved to the small disk and linked";
        ASSERT_TRUE(GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << "the stand-in: a link";
        const FolderSnapshot before = TakeSnapshot(game);  // through the link: the other drive's too

        Problem problem;
        if (uninstall) {
            Win32FileSystem files;
            GameFolderWork work(game, files, RetryingRealDisk());
            ASSERT_EQ(work.Open().cause, Cause::None);
            UninstallKept kept;
            problem = work.Uninstall({work.InFolder(L"patch.xp3"), work.InFolder(L"tovela_chs.exe")}, L" (original)", kept);
        } else {
            const StagedRun run = InstallStaged(twin.archive, game);
            EXPECT_TRUE(run.restored);
            problem = {run.failure, run.path};
        }
        EXPECT_EQ(problem.cause, Cause::OtherDrive);
        EXPECT_EQ(ToUtf8(problem.path), ToUtf8(linked));
        EXPECT_EQ(ChangedSince(before, game), "");
    }
}

}  // namespace
