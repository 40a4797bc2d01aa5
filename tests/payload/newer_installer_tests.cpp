// A game folder that a newer installer has worked on: this build finds its journal or
// its record, and neither the recovery nor an install touches anything there. Torn
// files are a killed run's, and are handled as always.
#include <gtest/gtest.h>

#include "payload/extract/win32_file_system.h"
#include "payload/install/game_folder_work.h"
#include "payload/install/journal.h"
#include "payload/install/recovery.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/rollback_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_data.h"

namespace {

// One case: the samples put into a fresh game folder, and whether opening that folder must answer
// Cause::NewerInstaller.
struct Left {
    const char* what;
    const wchar_t* journal;  // sample copied in as the journal, or null
    const wchar_t* record;   // sample copied in as the record, or null
    bool newer;
};

// The sixth row pairs a journal holding a newer kind of line with this build's own record, so the
// journal alone has to be enough for the answer.
const Left kLeft[] = {
    {"nothing of ours", nullptr, nullptr, false},
    {"this build's record", nullptr, L"record_v1.txt", false},
    {"this build's journal", L"journal_install_v1.txt", nullptr, false},
    {"this build's journal of an install over an earlier one", L"journal_upgrade_v1.txt", nullptr, false},
    {"a newer journal", L"journal_newer_version.txt", nullptr, true},
    {"a journal with a newer kind of line", L"journal_newer_kind.txt", L"record_v1.txt", true},
    {"a torn journal", L"journal_torn.txt", nullptr, false},
    {"a newer record", nullptr, L"record_newer_version.txt", true},
    {"a record with a newer kind of line", nullptr, L"record_newer_kind.txt", true},
    {"a torn record", nullptr, L"record_torn.txt", false},
};

// Builds the game first, then adds the samples. A null sample writes nothing, so the first row
// leaves a plain game folder.
void Place(const TempFolder& game, const Left& left) {
    MakeGame(game.path());
    if (left.journal) WriteTestFile(JournalPath(game.path()), ReadTestData(Text(L"formats\\") + left.journal));
    if (left.record) WriteTestFile(game / L"~tvc~record", ReadTestData(Text(L"formats\\") + left.record));
}

TEST(NewerInstaller, ItsJournalOrRecordIsFoundAndTornOnesAreNot) {
    for (const Left& left : kLeft) {
        TempFolder game(L"游戏");
        Place(game, left);
        Win32FileSystem files;
        GameFolderWork work(game.path(), files, RetryingRealDisk());
        // A row marked false rules out only this one cause; it does not assert that Open()
        // succeeds.
        EXPECT_EQ(work.Open().cause == Cause::NewerInstaller, left.newer) << left.what;
    }
}

// Gives the folder a newer journal and a staging folder with a file in it, which a recovery might
// otherwise act on, then expects Recovery::NewerJournal and an unchanged folder.
TEST(NewerInstaller, TheRecoveryLeavesItsJournalAndStagingFolderAlone) {
    for (const wchar_t* sample : {L"journal_newer_version.txt", L"journal_newer_kind.txt"}) {
        TempFolder game(L"游戏");
        MakeGame(game.path());
        WriteTestFile(JournalPath(game.path()), ReadTestData(Text(L"formats\\") + sample));
        ASSERT_TRUE(CreateDirectoryW(StagingFolderPath(game.path()).c_str(), nullptr));
        WriteTestFile(StagingFolderPath(game.path()) + L"\\x", "the newer build's");
        // Taken after the samples are placed, so that the journal, the staging folder and its file
        // count as the state to preserve.
        const FolderSnapshot before = TakeSnapshot(game.path());
        EXPECT_EQ(Recover(game.path()), Recovery::NewerJournal) << ToUtf8(sample);
        EXPECT_EQ(ChangedSince(before, game.path()), "") << ToUtf8(sample);
    }
}

// Goes no further than Open(), the first step of an install: the refusal has to come there.
TEST(NewerInstaller, AnInstallOverItsRecordChangesNothing) {
    for (const wchar_t* sample : {L"record_newer_version.txt", L"record_newer_kind.txt"}) {
        TempFolder game(L"游戏");
        MakeGame(game.path());
        WriteTestFile(game / L"~tvc~record", ReadTestData(Text(L"formats\\") + sample));
        const FolderSnapshot before = TakeSnapshot(game.path());
        {
            // The inner scope destroys the owner before the comparison, so anything its destructor
            // did to the folder would show up as a change too.
            Win32FileSystem files;
            GameFolderWork work(game.path(), files, RetryingRealDisk());
            EXPECT_EQ(work.Open().cause, Cause::NewerInstaller) << ToUtf8(sample);
        }
        EXPECT_EQ(ChangedSince(before, game.path()), "") << ToUtf8(sample);
    }
}

}  // namespace
