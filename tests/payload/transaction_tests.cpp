// The install, its undo, the uninstall and the recovery on the disk in memory, which
// refuses what Windows refuses and can end the process at any step: every decision of the
// transactions, in seconds, without Windows' own file system (the Wine tests keep what
// needs that: rollback_tests.cpp, retry_tests.cpp, uninstall_tests.cpp).
#include <gtest/gtest.h>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/install_record.h"
#include "payload/install/retrying_disk.h"
#include "tests/payload/memory_game.h"
#include "tests/payload/recording.h"
#include "tests/payload/virtual_clock.h"

namespace {

using Op = MemoryDisk::Op;

// How often the install makes each kind of call, on a fresh twin of the fixture.
std::map<Op, int> CallsOfAnInstall() {
    MemoryGame fixture;
    std::map<Op, int> calls;
    fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
        ++calls[call.op];
        return DiskError::None;
    };
    EXPECT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
    return calls;
}

// Each call of the install refused in turn, as Windows refuses it: the install either
// completes as the plain walk does, or stops with a cause, and the folder is as it was.
TEST(Transaction, EachRefusedCallLeavesTheFolderAsItWasOrInstalled) {
    const struct {
        Op op;
        DiskError error;
    } refusals[] = {
        {Op::CreateFolder, DiskError::AccessDenied}, {Op::CreateFile, DiskError::InUse},
        {Op::CreateFile, DiskError::DiskFull},       {Op::Write, DiskError::DiskFull},
        {Op::Rename, DiskError::InUse},              {Op::Rename, DiskError::AccessDenied},
        {Op::Rename, DiskError::PathNotFound},       {Op::AppendJournal, DiskError::DiskFull},
        {Op::CreateJournal, DiskError::AccessDenied}, {Op::Flush, DiskError::Other},
        {Op::RemoveFile, DiskError::InUse},          {Op::RemoveFolder, DiskError::AccessDenied},
        {Op::CheckReplaceable, DiskError::InUse},    {Op::Open, DiskError::Blocked},
    };
    const std::map<Op, int> calls = CallsOfAnInstall();
    int failed = 0;
    for (const auto& refusal : refusals) {
        const int count = calls.count(refusal.op) ? calls.at(refusal.op) : 0;
        for (int n = 0; n < count; ++n) {
            SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(refusal.op) << " number " << n
                                            << " refused with " << static_cast<int>(refusal.error));
            MemoryGame fixture;
            const Tree before = fixture.GameTree();
            fixture.ExtractPlain();
            int seen = 0;
            fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
                return call.op == refusal.op && call.path.starts_with(fixture.game) && seen++ == n ? refusal.error
                                                                                                   : DiskError::None;
            };
            const InstallRun run = InstallOnce(fixture.disk, fixture.game, fixture.archive);
            fixture.disk.refuse = nullptr;
            // What the refusal kept from the clean-up or the undo, the next run finishes.
            EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
            if (run.committed) {
                EXPECT_EQ(DifferencesFromPlain(fixture), "");
            } else {
                ++failed;
                EXPECT_NE(run.problem.cause, Cause::None);
                EXPECT_EQ(Differences(before, fixture.GameTree()), "");
            }
        }
    }
    EXPECT_GT(failed, 20) << "most refusals should stop the install";
}

// Each call of an uninstall refused in turn: the folder is given back as before the
// install, or stays installed, and the next run finds nothing left to do.
TEST(Transaction, EachRefusedCallOfAnUninstallLeavesTheFolderInstalledOrGivenBack) {
    // Not reads: a file that cannot be read is not known to be the patch's, and is kept.
    // Nor a folder's time, which is set as far as the disk lets it.
    const Op kinds[] = {Op::Rename,     Op::CreateJournal, Op::AppendJournal,  Op::CreateFolder,
                        Op::RemoveFile, Op::RemoveFolder,  Op::CheckReplaceable};
    std::map<Op, int> calls;
    {
        MemoryGame fixture;
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
            ++calls[call.op];
            return DiskError::None;
        };
        ASSERT_EQ(UninstallOnce(fixture.disk, fixture.game).problem, Problem{});
    }
    int stopped = 0;
    for (const Op kind : kinds) {
        for (int n = 0; n < (calls.count(kind) ? calls.at(kind) : 0); ++n) {
            SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(kind) << " number " << n);
            MemoryGame fixture;
            const Tree original = fixture.GameTree();
            ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            const Tree installed = fixture.GameTree();
            int seen = 0;
            fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
                return call.op == kind && seen++ == n ? DiskError::InUse : DiskError::None;
            };
            const UninstallRun run = UninstallOnce(fixture.disk, fixture.game);
            fixture.disk.refuse = nullptr;
            EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
            const Tree after = fixture.GameTree();
            if (run.problem) {
                ++stopped;
                EXPECT_EQ(Differences(installed, after), "") << "stopped, the folder stays installed";
            } else {
                EXPECT_EQ(Differences(original, after), "") << "done, the folder is as before the install";
            }
        }
    }
    EXPECT_GT(stopped, 5);
}

// The cause the player is told for a refusal that stops the install, and the path named.
TEST(Transaction, ARefusalIsToldByItsCause) {
    const struct {
        const char* name;
        Op op;
        const wchar_t* path;  // the call's path ends so
        DiskError error;
        Cause cause;
        const wchar_t* named;  // the problem's path ends so
    } cases[] = {
        {"a game file in use", Op::CheckReplaceable, L"\\data\\readme.txt", DiskError::InUse, Cause::FileInUse,
         L"\\data\\readme.txt"},
        {"a folder that takes nothing", Op::CreateFolder, L"~tvc~stage", DiskError::AccessDenied, Cause::AccessDenied,
         L"游戏"},
        {"a read-only drive", Op::CreateFolder, L"~tvc~stage", DiskError::WriteProtected, Cause::ReadOnlyDrive,
         L"游戏"},
        {"a full disk", Op::Write, L"\\first.ks", DiskError::DiskFull, Cause::DiskFull, L""},
        {"the launcher blocked as it is written", Op::Write, L"\\p0\\s4", DiskError::Blocked, Cause::Blocked,
         L"\\tovela_chs.exe"},
        {"the launcher blocked in place", Op::Open, L"\\tovela_chs.exe", DiskError::Blocked, Cause::Blocked,
         L"\\tovela_chs.exe"},
        {"a game file that came into use at the commit", Op::Rename, L"\\patch.xp3", DiskError::InUse, Cause::FileInUse,
         L"\\patch.xp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGame fixture;
        const Tree before = fixture.GameTree();
        bool refused = false;  // each time asked: what another program holds, it holds
        fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
            if (call.op != c.op || !call.path.ends_with(c.path)) return DiskError::None;
            refused = true;
            return c.error;
        };
        const InstallRun run = InstallOnce(fixture.disk, fixture.game, fixture.archive);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(run.committed);
        EXPECT_EQ(run.problem.cause, c.cause);
        EXPECT_TRUE(run.problem.path.ends_with(c.named)) << ToUtf8(run.problem.path);
        EXPECT_EQ(Differences(before, fixture.GameTree()), "");
    }
}

// Security software takes a staged file between the extraction and the commit's rename:
// the file is named as taken, and the folder goes back.
TEST(Transaction, AFileGoneBeforeItsRenameIsNamedAsTaken) {
    MemoryGame fixture;
    const Tree before = fixture.GameTree();
    fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
        if (call.op == Op::Rename && call.to.ends_with(L"\\zzz.dat")) {
            fixture.disk.RemoveNow(call.path);
            return DiskError::PathNotFound;
        }
        return DiskError::None;
    };
    const InstallRun run = InstallOnce(fixture.disk, fixture.game, fixture.archive);
    EXPECT_EQ(run.problem, (Problem{Cause::Blocked, fixture.game + L"\\zzz.dat"}));
    EXPECT_EQ(Differences(before, fixture.GameTree()), "");
}

// The process ended after each step of the install: the next run's owner, opening the
// folder, leaves it as before the install or as the install finished it, and a third
// run finds nothing to do.
TEST(Transaction, AnInstallKilledAtAnyStepIsFinishedOrUndoneByTheNextRun) {
    std::size_t steps = 0;
    Tree installed;
    {
        MemoryGame fixture;
        const std::size_t from = fixture.disk.Steps();
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        steps = fixture.disk.Steps() - from;
        installed = fixture.GameTree();
        for (auto& [path, entry] : installed) entry.lastWrite = 0;
    }
    ASSERT_GT(steps, 20u);
    int undone = 0, finished = 0;
    for (std::size_t kill = 0; kill < steps; ++kill) {
        SCOPED_TRACE(testing::Message() << "killed after " << kill << " of " << steps << " steps");
        MemoryGame fixture;
        const Tree before = fixture.GameTree();
        fixture.disk.KillAfter(kill);
        static_cast<void>(InstallOnce(fixture.disk, fixture.game, fixture.archive));
        ASSERT_TRUE(fixture.disk.Killed());
        // Builds before the staging folders elsewhere read what an ordinary install leaves.
        if (const MemoryDisk::Entry* journal = fixture.disk.Find(JournalPath(fixture.game)); journal && !journal->bytes.empty()) {
            EXPECT_TRUE(journal->bytes.starts_with("tovela-chs-journal 1\n"));
        }
        fixture.disk.Restart();
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
        Tree after = fixture.GameTree();
        // Killed before the journal's first line (the staging folder made, the journal
        // created), nothing says what the folder's time was; all else is as before.
        Tree expected = before;
        if (kill < 3) expected[L""].lastWrite = after[L""].lastWrite;
        if (Differences(expected, after).empty()) {
            ++undone;
        } else {
            for (auto& [path, entry] : after) entry.lastWrite = 0;
            EXPECT_EQ(Differences(installed, after), "") << "neither as before nor installed";
            ++finished;
        }
        EXPECT_FALSE(fixture.disk.Find(JournalPath(fixture.game)));
        EXPECT_FALSE(fixture.disk.Find(StagingFolderPath(fixture.game)));
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);
}

TEST(Transaction, AnUninstallKilledAtAnyStepIsFinishedOrUndoneByTheNextRun) {
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "a recorded install" : "patched by hand");
        const auto prepare = [&](MemoryGame& fixture) {
            if (recorded) {
                ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            } else {
                fixture.disk.AddFile(fixture.game + L"\\tovela_chs.exe", "MZ launcher");
            }
        };
        std::size_t steps = 0;
        {
            MemoryGame fixture;
            prepare(fixture);
            const std::size_t from = fixture.disk.Steps();
            ASSERT_EQ(UninstallOnce(fixture.disk, fixture.game).problem, Problem{});
            steps = fixture.disk.Steps() - from;
        }
        for (std::size_t kill = 0; kill < steps; ++kill) {
            SCOPED_TRACE(testing::Message() << "killed after " << kill << " of " << steps << " steps");
            MemoryGame fixture;
            const Tree original = fixture.GameTree();
            prepare(fixture);
            const Tree installed = fixture.GameTree();
            fixture.disk.KillAfter(kill);
            static_cast<void>(UninstallOnce(fixture.disk, fixture.game));
            fixture.disk.Restart();
            EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
            Tree after = fixture.GameTree();
            // Killed between the journal's making and its first line, or between its
            // removal and the game folder's time set again, the folder's own time stays
            // as that moved it (docs/transaction.md); all else is as before or as after.
            after[L""].lastWrite = installed.at(L"").lastWrite;
            if (Differences(original, after) == "time: (the folder)\n") after[L""].lastWrite = original.at(L"").lastWrite;
            if (recorded) {
                EXPECT_TRUE(Differences(installed, after).empty() || Differences(original, after).empty())
                    << Differences(original, after);
            } else {
                // Without a record the two files go and nothing says what the folder's time was.
                Tree gone = original;
                gone.erase(L"patch.xp3");
                Tree left = after;
                left.erase(L"");
                gone.erase(L"");
                Tree still = installed;
                still.erase(L"");
                EXPECT_TRUE(Differences(still, left).empty() || Differences(gone, left).empty()) << Differences(gone, left);
            }
        }
    }
}

// The rule for "the patch's file": its size and CRC-32 as the record has them, its time
// no part of it. Asked by the uninstall, and by a second install for a folder to go whole.
TEST(PatchFile, SizeAndBytesDecideNeverTheTimeAlone) {
    const struct {
        const char* name;
        bool sameBytes;
        bool sameTime;
        bool patchs;  // taken for the patch's own
    } cases[] = {
        {"as installed", true, true, true},
        {"its time moved (a FAT drive after a clock change)", true, false, true},
        {"other bytes of the same size and time", false, true, false},
        {"other bytes and another time", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The uninstall removes the patch's file and keeps the player's.
            MemoryGame fixture;
            ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            const Text file = fixture.game + L"\\data\\scenario\\second.ks";
            const MemoryDisk::Entry installed = *fixture.disk.Find(file);
            fixture.disk.AddFile(file, c.sameBytes ? installed.bytes : std::string(installed.bytes.size(), 'x'), 0,
                                 c.sameTime ? installed.lastWrite : installed.lastWrite + 20'000'000);
            const UninstallRun run = UninstallOnce(fixture.disk, fixture.game);
            EXPECT_EQ(run.problem, Problem{});
            EXPECT_EQ(fixture.disk.Find(file) == nullptr, c.patchs);
            EXPECT_EQ(run.kept.keptChanged, c.patchs ? std::vector<Text>{} : std::vector<Text>{file});
        }
        {
            // A second install lets a folder go whole only when everything in it is the patch's.
            MemoryGame fixture(OlderPatchMembers());
            ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            const Text file = fixture.game + L"\\movie\\op.mpg";
            const MemoryDisk::Entry installed = *fixture.disk.Find(file);
            const std::string bytes = c.sameBytes ? installed.bytes : std::string(installed.bytes.size(), 'x');
            fixture.disk.AddFile(file, bytes, 0, c.sameTime ? installed.lastWrite : installed.lastWrite + 20'000'000);
            std::vector<ZipEntry> newer = OlderPatchMembers();
            newer.back() = FileEntry("movie/other.mpg", "another film");
            fixture.WriteArchive(newer);
            ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            const MemoryDisk::Entry* left = fixture.disk.Find(file);
            EXPECT_EQ(left == nullptr, c.patchs) << "a folder of the patch's alone goes whole";
            if (left) {
                EXPECT_EQ(left->bytes, bytes);
            }
        }
    }
}

// A FAT drive after a clock change (daylight saving time, another time zone, the drive
// moved to another PC): FAT keeps local times, so every time Windows reports moves, here
// by an hour, to even seconds. Content decides: the uninstall removes the patch's files and
// puts the originals back, keeping nothing as changed, and a second install lets a folder
// of the patch's alone go whole.
TEST(PatchFile, EveryTimeMovedAnHourLeavesThePatchsFilesThePatchs) {
    constexpr FileTime kHour = 36'000'000'000ull;  // in 100 ns
    const auto moveEveryTime = [&](MemoryGame& fixture) {
        for (const auto& [path, entry] : fixture.GameTree())
            fixture.disk.SetLastWrite(path.empty() ? fixture.game : fixture.game + L"\\" + path,
                                      (entry.lastWrite + kHour) / 20'000'000 * 20'000'000);
    };
    {
        SCOPED_TRACE("the uninstall");
        MemoryGame fixture;
        Tree before = fixture.GameTree();
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        moveEveryTime(fixture);
        const UninstallRun run = UninstallOnce(fixture.disk, fixture.game);
        EXPECT_EQ(run.problem, Problem{});
        EXPECT_EQ(run.kept.keptChanged, std::vector<Text>{});
        EXPECT_EQ(run.kept.originalsBeside, std::vector<Text>{});
        Tree after = fixture.GameTree();
        for (Tree* tree : {&before, &after})
            for (auto& [path, entry] : *tree) entry.lastWrite = 0;
        EXPECT_EQ(Differences(before, after), "") << "the originals back, the patch's files gone";
    }
    {
        SCOPED_TRACE("a second install");
        MemoryGame fixture(OlderPatchMembers());
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        moveEveryTime(fixture);
        std::vector<ZipEntry> newer = OlderPatchMembers();
        newer.back() = FileEntry("movie/other.mpg", "another film");
        fixture.WriteArchive(newer);
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        EXPECT_FALSE(fixture.disk.Find(fixture.game + L"\\movie\\op.mpg")) << "the patch's folder went whole";
    }
}

// What an interrupted run left and this one could not clear stops the action with a cause
// of its own, naming the file, never as a folder that takes nothing.
TEST(Recovery, WhatCannotBeClearedIsNamedWithWhyAndTheJournalStays) {
    enum class Refusal { Held, Denied, FolderDenied };
    const struct {
        const char* name;
        Refusal refusal;
        Cause cause;
        bool namesStagingFolder;  // else the staged file
    } cases[] = {
        {"another program holds a staged file", Refusal::Held, Cause::InterruptedHeld, false},
        {"the disk refuses this run", Refusal::Denied, Cause::InterruptedDenied, false},
        // A limited token under Program Files: the game folder lets nothing in it go.
        {"the game folder keeps the emptied staging folder", Refusal::FolderDenied, Cause::InterruptedDenied, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGame fixture;
        const Tree before = fixture.GameTree();
        fixture.disk.KillAfter(12);
        static_cast<void>(InstallOnce(fixture.disk, fixture.game, fixture.archive));
        fixture.disk.Restart();
        const Text stagingFolder = StagingFolderPath(fixture.game);
        const Text staged = StagedName(stagingFolder, 0);
        ASSERT_TRUE(fixture.disk.Find(staged)) << "the kill should leave a staged file";
        switch (c.refusal) {
            case Refusal::Held: fixture.disk.Hold(staged); break;
            case Refusal::Denied:
                fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
                    return call.op == Op::RemoveFile || call.op == Op::Rename || call.op == Op::CheckReplaceable
                               ? DiskError::AccessDenied
                               : DiskError::None;
                };
                break;
            case Refusal::FolderDenied:
                fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
                    const bool inGameFolder = ParentFolder(call.path) == fixture.game;
                    return inGameFolder && (call.op == Op::RemoveFile || call.op == Op::RemoveFolder)
                               ? DiskError::AccessDenied
                               : DiskError::None;
                };
                break;
        }
        const InstallRun run = InstallOnce(fixture.disk, fixture.game, fixture.archive);
        EXPECT_EQ(run.opened, (Problem{c.cause, c.namesStagingFolder ? stagingFolder : staged}));
        EXPECT_TRUE(fixture.disk.Find(JournalPath(fixture.game)));
        fixture.disk.refuse = nullptr;
        fixture.disk.LetGo(staged);
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
        EXPECT_EQ(Differences(before, fixture.GameTree()), "");
    }
}

// A file held with delete sharing is deleted as Windows does it: the delete answers done,
// the name stays until the holder lets go. The staging folder then stays too.
TEST(Recovery, ANameStillPendingDeletionKeepsTheJournalUntilItGoes) {
    MemoryGame fixture;
    const Tree before = fixture.GameTree();
    fixture.disk.KillAfter(12);
    static_cast<void>(InstallOnce(fixture.disk, fixture.game, fixture.archive));
    fixture.disk.Restart();
    const Text staged = StagedName(StagingFolderPath(fixture.game), 0);
    fixture.disk.Hold(staged, true);
    const Problem opened = OpenAgain(fixture.disk, fixture.game);
    EXPECT_EQ(opened, (Problem{Cause::InterruptedHeld, staged})) << "the file another program holds is named";
    EXPECT_TRUE(fixture.disk.Find(JournalPath(fixture.game)));
    fixture.disk.LetGo(staged);
    EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
    EXPECT_EQ(Differences(before, fixture.GameTree()), "");
}

TEST(GameFolderWork, ASecondRunOnTheFolderIsBusyAndTheClaimGoesWithTheFirst) {
    MemoryGame fixture;
    {
        GameFolderWork first(fixture.game, fixture.disk, fixture.disk);
        ASSERT_EQ(first.Open(), Problem{});
        GameFolderWork second(fixture.game + L"\\data\\..\\", fixture.disk, fixture.disk);
        EXPECT_EQ(second.Open().cause, Cause::Busy) << "every spelling of the folder is one claim";
    }
    EXPECT_FALSE(fixture.disk.Claimed(fixture.game));
    EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
}

// A folder under Program Files refuses new files to a plain run: told apart from a
// read-only drive, and the probe leaves nothing behind.
TEST(GameFolderWork, AFolderThatRefusesNewFilesIsToldApart) {
    for (const DiskError error : {DiskError::AccessDenied, DiskError::WriteProtected, DiskError::None}) {
        MemoryGame fixture;
        const Tree before = fixture.GameTree();
        fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
            return call.op == Op::ProbeNewFile ? error : DiskError::None;
        };
        GameFolderWork work(fixture.game, fixture.disk, fixture.disk);
        ASSERT_EQ(work.Open(), Problem{});
        EXPECT_EQ(work.RefusesNewFiles(), error == DiskError::AccessDenied);
        EXPECT_EQ(Differences(before, fixture.GameTree()), "");
    }
}

// A step called out of its order is the program's own fault: a check stops it where it
// fired, in release builds too, never an answer that blames the archive.
TEST(GameFolderWorkDeathTest, AStepOutOfOrderStopsWhereTheCheckFired) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto commitUnbegun = [] {
        MemoryGame fixture;
        GameFolderWork work(fixture.game, fixture.disk, fixture.disk);
        static_cast<void>(work.Open());
        static_cast<void>(work.Commit());
    };
    EXPECT_DEATH(commitUnbegun(), "check failed at .*game_folder_work.cpp");
    const auto commitTwice = [] {
        MemoryGame fixture;
        GameFolderWork work(fixture.game, fixture.disk, fixture.disk);
        static_cast<void>(work.Open());
        static_cast<void>(work.BeginInstall());
        static_cast<void>(work.Commit());
        static_cast<void>(work.Commit());
    };
    EXPECT_DEATH(commitTwice(), "check failed at .*install_transaction.cpp");
}

// A folder of the game that the player moved to another drive, leaving a link in its place:
// what goes into it is staged on that drive and its originals are kept there, so that every
// rename stays on one volume (the disk in memory refuses any other). The install leaves what
// the plain walk leaves, and the uninstall gives back what was there, the player's own file
// on that drive too.
TEST(OtherDrive, AFolderOnAnotherDriveIsInstalledAndUninstalledThere) {
    const struct {
        const char* name;
        const wchar_t* linked;  // in the game folder
        bool reinstall;         // the link made after a first install, then installed again
        bool withoutFilm = false;  // the patch installed again has nothing in the folder
    } cases[] = {
        {"a game folder the patch writes into, an original replaced there", L"data", false},
        {"one deeper, the folder above it on this drive", L"data\\scenario", false},
        // All in it the patch's, it would go whole but for the link.
        {"a folder an earlier install made, then moved", L"movie", true},
        {"the film a newer patch no longer has, taken from there", L"movie", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGame fixture(OlderPatchMembers());
        const Tree original = fixture.GameTree();
        const Text linked = fixture.game + L"\\" + c.linked;
        if (c.reinstall) {
            ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            // A newer patch with a new film: something goes into the link.
            fixture.WriteArchive(c.withoutFilm ? PatchMembers() : NewerPatchMembers());
        }
        for (const Text& folder : {fixture.game, fixture.plain}) {
            const Text there = folder + L"\\" + c.linked;
            if (!fixture.disk.Find(there)) fixture.disk.AddFolder(there);
            fixture.disk.AddFile(there + L"\\the player's.dat", "kept on the other drive");
        }
        fixture.disk.OnOtherVolume(linked);
        ASSERT_EQ(fixture.ExtractPlain(), WalkResult::Finished);
        const InstallRun run = InstallOnce(fixture.disk, fixture.game, fixture.archive);
        EXPECT_EQ(run.problem, Problem{});
        EXPECT_TRUE(run.committed);
        EXPECT_EQ(DifferencesFromPlain(fixture), "");
        EXPECT_FALSE(fixture.disk.Find(StagingFolderPath(linked)));
        EXPECT_FALSE(fixture.disk.Find(JournalPath(fixture.game)));
        EXPECT_TRUE(fixture.disk.IsLink(linked)) << "the link stays a link";

        const UninstallRun uninstall = UninstallOnce(fixture.disk, fixture.game);
        EXPECT_EQ(uninstall.problem, Problem{});
        Tree expected = original;
        if (!c.reinstall) {
            expected[c.linked].folder = true;  // made by the test, with the player's file
            expected[c.linked].lastWrite = fixture.GameTree()[c.linked].lastWrite;
        }
        expected[Text(c.linked) + L"\\the player's.dat"] = fixture.GameTree()[Text(c.linked) + L"\\the player's.dat"];
        Tree after = fixture.GameTree();
        if (c.reinstall) after.erase(c.linked);  // the first install's folder, kept for the player's file
        else expected[c.linked] = after[c.linked];
        EXPECT_EQ(Differences(expected, after), "");
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
    }
}

// Where that drive refuses the installer a folder of its own, or the originals were kept on
// this drive before the folder was moved, no rename could reach: the install and the
// uninstall name the folder the player moved before anything changes, here or there.
TEST(OtherDrive, AFolderOnAnotherDriveThatCannotBeStagedOnIsNamedAndNothingChanges) {
    const struct {
        const char* name;
        bool installedBefore;  // and the folder moved since
        bool refuses;          // the other drive refuses the installer's folders
        bool uninstall;
    } cases[] = {
        {"the install, refused there", false, true, false},
        {"the uninstall, refused there", false, true, true},
        {"the uninstall of originals kept before the folder was moved", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGame fixture(OlderPatchMembers());
        const Text linked = fixture.game + L"\\data";
        fixture.disk.AddFile(linked + L"\\the player's.dat", "kept on the other drive");
        if (!c.installedBefore) fixture.disk.OnOtherVolume(linked);
        if (c.uninstall) {
            ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        }
        if (c.installedBefore) fixture.disk.OnOtherVolume(linked);
        if (c.refuses)
            fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
                const bool own = call.path.starts_with(linked + L"\\~tvc~") || call.to.starts_with(linked + L"\\~tvc~");
                return own && (call.op == Op::CreateFolder || call.op == Op::Rename) ? DiskError::AccessDenied
                                                                                      : DiskError::None;
            };
        const Tree before = fixture.GameTree();
        const Problem problem =
            c.uninstall ? UninstallOnce(fixture.disk, fixture.game).problem
                        : InstallOnce(fixture.disk, fixture.game, fixture.archive).problem;
        EXPECT_EQ(problem, (Problem{Cause::OtherDrive, linked}));
        fixture.disk.refuse = nullptr;
        EXPECT_EQ(Differences(before, fixture.GameTree()), "");
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
    }
}

// Killed after each step of an install into a folder on another drive, and of its
// uninstall: the next run finishes or undoes it there, from the journal, which names the
// staging folder on that drive, and leaves nothing of the installer's on either drive.
TEST(OtherDrive, AnInstallAndAnUninstallThereKilledAtAnyStepAreFinishedOrUndone) {
    const auto prepare = [](MemoryGame& fixture) {
        fixture.disk.AddFile(fixture.game + L"\\data\\the player's.dat", "kept on the other drive");
        fixture.disk.OnOtherVolume(fixture.game + L"\\data");
    };
    const auto leftNothing = [](MemoryGame& fixture) {
        EXPECT_FALSE(fixture.disk.Find(JournalPath(fixture.game)));
        EXPECT_FALSE(fixture.disk.Find(StagingFolderPath(fixture.game)));
        EXPECT_FALSE(fixture.disk.Find(StagingFolderPath(fixture.game + L"\\data")));
    };
    const auto timeless = [](Tree tree) {
        for (auto& [path, entry] : tree) entry.lastWrite = 0;
        return tree;
    };
    Tree installed;
    std::size_t installSteps = 0, uninstallSteps = 0;
    {
        MemoryGame fixture;
        prepare(fixture);
        std::size_t from = fixture.disk.Steps();
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        installSteps = fixture.disk.Steps() - from;
        installed = fixture.GameTree();
        ASSERT_TRUE(fixture.disk.Find(fixture.game + L"\\data\\~tvc~originals")) << "the read me's original kept there";
        from = fixture.disk.Steps();
        ASSERT_EQ(UninstallOnce(fixture.disk, fixture.game).problem, Problem{});
        uninstallSteps = fixture.disk.Steps() - from;
    }
    int undone = 0, finished = 0, ofVersion2 = 0;
    for (std::size_t kill = 0; kill < installSteps; ++kill) {
        SCOPED_TRACE(testing::Message() << "the install killed after " << kill << " of " << installSteps << " steps");
        MemoryGame fixture;
        prepare(fixture);
        const Tree before = fixture.GameTree();
        fixture.disk.KillAfter(kill);
        static_cast<void>(InstallOnce(fixture.disk, fixture.game, fixture.archive));
        ASSERT_TRUE(fixture.disk.Killed());
        // Killed with the journal made (at the start, or written again as version 2 for the
        // staging folder on the other drive) and before its first line, nothing says what
        // the folder's time was.
        const MemoryDisk::Entry* journal = fixture.disk.Find(JournalPath(fixture.game));
        const bool withoutTimes = !journal || journal->bytes.empty();
        if (journal && journal->bytes.starts_with("tovela-chs-journal 2\n")) ++ofVersion2;
        fixture.disk.Restart();
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
        Tree after = fixture.GameTree();
        Tree expected = before;
        if (withoutTimes) expected[L""].lastWrite = after[L""].lastWrite;
        if (Differences(expected, after).empty()) {
            ++undone;
        } else {
            EXPECT_EQ(Differences(timeless(installed), timeless(after)), "") << "neither as before nor installed";
            ++finished;
        }
        leftNothing(fixture);
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);
    EXPECT_GT(ofVersion2, 0) << "the journal that names a staging folder elsewhere is of version 2";
    for (std::size_t kill = 0; kill < uninstallSteps; ++kill) {
        SCOPED_TRACE(testing::Message() << "the uninstall killed after " << kill << " of " << uninstallSteps << " steps");
        MemoryGame fixture;
        prepare(fixture);
        const Tree original = fixture.GameTree();
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        const Tree before = fixture.GameTree();
        fixture.disk.KillAfter(kill);
        static_cast<void>(UninstallOnce(fixture.disk, fixture.game));
        fixture.disk.Restart();
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
        Tree after = fixture.GameTree();
        // The folder's own time as the journal's making or removal moved it (docs/transaction.md).
        after[L""].lastWrite = before.at(L"").lastWrite;
        if (Differences(original, after) == "time: (the folder)\n") after[L""].lastWrite = original.at(L"").lastWrite;
        EXPECT_TRUE(Differences(before, after).empty() || Differences(original, after).empty())
            << Differences(original, after);
        leftNothing(fixture);
    }
}

// The same patch again over a folder that was moved to another drive since: what is there
// holds its members' bytes already, so nothing goes into the link and the install is done.
TEST(OtherDrive, TheSamePatchAgainLeavesALinkedFolderAsItIs) {
    MemoryGame fixture(OlderPatchMembers());
    ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
    const Text linked = fixture.game + L"\\movie";
    fixture.disk.OnOtherVolume(linked);
    const Tree before = fixture.disk.Tree(linked);
    // Rewriting the same bytes with the same times would leave the tree as it was: what
    // shows that nothing went there is that no call changed anything in it.
    std::vector<Text> changed;
    fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
        using Op = MemoryDisk::Op;
        const bool reads = call.op == Op::Open || call.op == Op::CheckReplaceable || call.op == Op::Flush;
        if (!reads && (IsInsideFolder(call.path, linked, true) || IsInsideFolder(call.to, linked, true)))
            changed.push_back(call.path);
        return DiskError::None;
    };
    EXPECT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
    EXPECT_TRUE(changed.empty()) << ToUtf8(changed.front());
    EXPECT_EQ(Differences(before, fixture.disk.Tree(linked)), "");
}

// What an interrupted run left holds a link to another drive (an earlier build set aside a
// folder that was one): the recovery removes around it and never walks into it.
TEST(OtherDrive, RecoveryNeverWalksIntoALink) {
    MemoryGame fixture;
    const Text staging = StagingFolderPath(fixture.game);
    const Text link = staging + L"\\e0";
    fixture.disk.AddFolder(staging);
    fixture.disk.AddFile(staging + L"\\left.dat", "left");
    fixture.disk.AddFolder(link);
    fixture.disk.AddFile(link + L"\\movie.mpg", "on the other drive");
    fixture.disk.OnOtherVolume(link);
    const Problem opened = OpenAgain(fixture.disk, fixture.game);
    EXPECT_EQ(opened.path, link);
    EXPECT_FALSE(fixture.disk.Find(staging + L"\\left.dat"));
    ASSERT_TRUE(fixture.disk.Find(link + L"\\movie.mpg"));
    EXPECT_EQ(fixture.disk.Find(link + L"\\movie.mpg")->bytes, "on the other drive");
}

// Security software takes the launcher at any moment of the commit, staged or in place (and,
// over an earlier install, the earlier launcher the commit replaces): whichever step meets
// its absence, the player is told that file, as taken, never a disk fault without a name or
// a damaged archive. Taken once the commit has checked it in place, the install stands, and
// the action's second check names it.
TEST(Transaction, TheLauncherTakenAtAnyMomentOfTheCommitIsNamed) {
    for (const bool over : {false, true}) {
        SCOPED_TRACE(over ? "over an earlier install" : "a first install");
        const auto prepare = [&](MemoryGame& fixture) {
            if (over) {
                ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
            }
        };
        // The staged launcher: the file in the staging folder with its bytes.
        const auto stagedLauncher = [](MemoryGame& fixture) {
            for (const auto& [path, entry] : fixture.disk.Tree(StagingFolderPath(fixture.game)))
                if (!entry.folder && entry.bytes == kLauncherBytes) return StagingFolderPath(fixture.game) + L"\\" + path;
            return Text();
        };
        int calls = 0;
        for (int take = 0; take == 0 || take <= calls; ++take) {
            SCOPED_TRACE(testing::Message() << "taken before call " << take << " of the commit");
            MemoryGame fixture;
            prepare(fixture);
            GameFolderWork work(fixture.game, fixture.disk, fixture.disk);
            ASSERT_EQ(work.Open(), Problem{});
            ASSERT_EQ(work.BeginInstall(), Problem{});
            RecordingSink sink;
            ASSERT_EQ(work.Extract(sink, fixture.archive), Problem{});
            const Text launcher = work.InFolder(L"tovela_chs.exe");
            const auto bytes = reinterpret_cast<const unsigned char*>(kLauncherBytes.data());
            ASSERT_EQ(work.StageFile(launcher, {bytes, kLauncherBytes.size()}), Problem{});
            const Text staged = stagedLauncher(fixture);
            ASSERT_FALSE(staged.empty());
            int seen = 0;
            bool taken = false;
            fixture.disk.refuse = [&](const MemoryDisk::Call&) {
                if (seen++ == take) {
                    for (const Text& copy : {staged, launcher}) {
                        const MemoryDisk::Entry* entry = fixture.disk.Find(copy);
                        if (entry && entry->bytes == kLauncherBytes) {
                            fixture.disk.RemoveNow(copy);
                            taken = true;
                        }
                    }
                }
                return DiskError::None;
            };
            const Problem problem = work.Commit({{launcher, kLauncherBytes.size()}});
            fixture.disk.refuse = nullptr;
            if (take == 0) calls = seen;
            if (!taken) continue;
            const Problem told = problem ? problem : work.CheckInPlace({launcher, kLauncherBytes.size()});
            EXPECT_EQ(told, (Problem{Cause::Blocked, launcher}));
            EXPECT_FALSE(fixture.disk.Find(JournalPath(fixture.game))) << "undone or done, nothing left to recover";
        }
        EXPECT_GT(calls, 10);
    }
}

// A scanner that opens every new program without read sharing holds the launcher for
// 1.5 s as it lands in the folder: the check in place waits for it as a rename does, and
// the install stands. Time passes only as the retries wait.
TEST(Transaction, AScannerHoldingTheLauncherInPlaceForAMomentDoesNotUndoTheInstall) {
    MemoryGame fixture;
    VirtualClock clock;
    RetryingDisk retrying(fixture.disk, clock);
    const Text launcher = fixture.game + L"\\tovela_chs.exe";
    std::uint64_t heldFrom = 0;
    bool held = false;
    fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
        if (call.op != Op::Open || call.path != launcher) return DiskError::None;
        if (!held) heldFrom = clock.Now();
        held = true;
        return clock.Now() - heldFrom < 1500 ? DiskError::InUse : DiskError::None;
    };
    const InstallRun run = InstallThrough(fixture.disk, retrying, fixture.game, fixture.archive);
    EXPECT_TRUE(held);
    EXPECT_EQ(run.problem, Problem{});
    EXPECT_TRUE(run.committed);
    EXPECT_TRUE(fixture.disk.Find(launcher));
}

// The disk in memory keeps to the rules of Windows' that the decisions above rest on:
// were it kinder than Windows, the tests would pass where players' installs fail.
TEST(MemoryDisk, KeepsToWhatWindowsRefuses) {
    MemoryDisk disk;
    disk.AddFolder(L"C:\\g");
    disk.AddFolder(L"C:\\g\\d");
    disk.AddFile(L"C:\\g\\a", "a");
    disk.AddFile(L"C:\\g\\d\\f", "f");
    disk.AddFile(L"C:\\g\\ro", "r", kAttrReadOnly);
    const FileTime folderTime = *disk.FolderWriteTime(L"C:\\g");

    EXPECT_EQ(disk.Rename(L"C:\\g\\a", L"C:\\G\\D\\F"), DiskError::AlreadyExists) << "a rename never replaces";
    EXPECT_EQ(disk.CreateOutput(L"C:\\g\\ro", kAttrNormal), nullptr) << "nor does a new file replace a read-only one";
    EXPECT_EQ(disk.Rename(L"C:\\g\\a", L"C:\\g\\b"), DiskError::None);
    EXPECT_GT(*disk.FolderWriteTime(L"C:\\g"), folderTime) << "a change in a folder moves its time";
    EXPECT_TRUE(disk.IsFile(L"C:\\G\\B")) << "names are without letter case";

    disk.Hold(L"C:\\g\\d\\f");
    EXPECT_EQ(disk.Rename(L"C:\\g\\d\\f", L"C:\\g\\f2"), DiskError::InUse);
    EXPECT_FALSE(disk.RemoveFile(L"C:\\g\\d\\f"));
    EXPECT_EQ(disk.Rename(L"C:\\g\\d", L"C:\\g\\e"), DiskError::AccessDenied) << "nor its folder's, as on Windows";
    disk.LetGo(L"C:\\g\\d\\f");

    disk.Hold(L"C:\\g\\d\\f", true);
    // Windows reports the delete done; the disk, as the real one checks the name after it,
    // does not, while the name stays pending deletion.
    EXPECT_FALSE(disk.RemoveFile(L"C:\\g\\d\\f")) << "the name stays, pending deletion";
    EXPECT_EQ(disk.List(L"C:\\g\\d"), std::vector<Text>{L"f"}) << "and is listed";
    EXPECT_TRUE(disk.Listed(L"C:\\g\\d\\f"));
    EXPECT_FALSE(disk.IsFile(L"C:\\g\\d\\f"));
    EXPECT_EQ(disk.CreateOutput(L"C:\\g\\d\\f", kAttrNormal), nullptr);
    EXPECT_FALSE(disk.RemoveFolder(L"C:\\g\\d"));
    disk.LetGo(L"C:\\g\\d\\f");
    EXPECT_TRUE(disk.RemoveFolder(L"C:\\g\\d"));

    disk.AddFolder(L"C:\\g\\linked");
    disk.OnOtherVolume(L"C:\\g\\linked");
    EXPECT_EQ(disk.Rename(L"C:\\g\\b", L"C:\\g\\linked\\b"), DiskError::Other) << "no rename across volumes";

    disk.KillAfter(1);
    EXPECT_TRUE(disk.CreateFolder(L"C:\\g\\one"));
    EXPECT_FALSE(disk.CreateFolder(L"C:\\g\\two")) << "the process has ended";
    EXPECT_TRUE(disk.Killed());
    EXPECT_FALSE(disk.IsFolder(L"C:\\g\\two"));
}

}  // namespace
