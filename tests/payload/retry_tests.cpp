#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <set>

#include "payload/install/journal.h"
#include "payload/install/recovery.h"
#include "payload/install/retry_policy.h"
#include "payload/install/retrying_disk.h"
#include "payload/install/staging_file_system.h"
#include "platform/handles.h"
#include "tests/payload/extract_support.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/rollback_support.h"
#include "tests/payload/scanner.h"
#include "tests/payload/virtual_clock.h"
#include "tests/payload/windows_disk_rules.h"
#include "tests/support/unix_side.h"

namespace {

std::uint32_t Sum(const std::vector<std::uint32_t>& waits) { return std::accumulate(waits.begin(), waits.end(), 0u); }

// The layer tries again what someone holding a file for a moment makes Windows refuse,
// and nothing else; a refusal that lasts comes back as Windows gave it.
TEST(RetryingDisk, TriesAgainOnlyWhatPassesAndForAFewSecondsAtMost) {
    TempFolder work(L"retry");
    const Text from = work / L"from", to = work / L"to", full = work / L"full";
    WriteTestFile(from, "x");
    CreateDirectoryW(full.c_str(), nullptr);
    WriteTestFile(full + L"\\inside", "x");
    struct Case {
        const char* name;
        int refusals;
        DiskError answer;
        DiskError result;
        std::size_t waits;
    } cases[] = {
        {"in use for a moment", 3, DiskError::InUse, DiskError::None, 3},
        {"access denied for a moment", 1, DiskError::AccessDenied, DiskError::None, 1},
        {"access denied for good", 1000, DiskError::AccessDenied, DiskError::AccessDenied, RetryWaits().size()},
        {"something in the way", 1000, DiskError::AlreadyExists, DiskError::AlreadyExists, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        class Refusing final : public ForwardingDisk {
        public:
            explicit Refusing(const Case& c) : ForwardingDisk(Win32StagingDiskWithoutRetries()), c_(c) {}
            DiskError Rename(const Text& a, const Text& b) override {
                return tries_++ < c_.refusals ? c_.answer : real_.Rename(a, b);
            }
            const Case& c_;
            int tries_ = 0;
        } refusing(c);
        CountingClock clock;
        RetryingDisk disk(refusing, clock);
        EXPECT_EQ(disk.Rename(from, to), c.result);
        EXPECT_EQ(clock.waits.size(), c.waits);
        if (c.result == DiskError::None) static_cast<void>(disk.Rename(to, from));
    }
    EXPECT_EQ(Sum(std::vector<std::uint32_t>(RetryWaits().begin(), RetryWaits().end())), 3000u);

    CountingClock clock;
    RetryingDisk disk(Win32StagingDiskWithoutRetries(), clock);
    EXPECT_FALSE(disk.RemoveFolder(full)) << "a folder with a file in it stays";
    EXPECT_TRUE(clock.waits.empty()) << "and that is not tried again";
}

// Holds a file without delete sharing, as a scanner does, until the retries have waited
// `milliseconds` on the clock: a hold measured in retries, not in the machine's time.
class Holder {
public:
    Holder(const Text& path, VirtualClock& clock, std::uint64_t milliseconds)
        : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {
        clock.After(milliseconds, [this] { file_.reset(); });
    }
    [[nodiscard]] bool holding() const { return file_.valid(); }

private:
    UniqueFile file_;
};

// Windows' folder rule, with a file inside the new folder data\scenario (staged as the
// staging folder's d0) taken by a scanner when the commit begins.
class ScannedAtCommit final : public FolderRenameRule {
public:
    ScannedAtCommit(Text file, VirtualClock& clock, std::uint64_t holdMs)
        : file_(std::move(file)), clock_(clock), holdMs_(holdMs) {}
    DiskError Rename(const Text& from, const Text& to) override {
        if (!holder_) {
            holder_ = std::make_unique<Holder>(file_, clock_, holdMs_);
            EXPECT_TRUE(holder_->holding()) << ToUtf8(file_);
        }
        return FolderRenameRule::Rename(from, to);
    }

private:
    Text file_;
    VirtualClock& clock_;
    std::uint64_t holdMs_;
    std::unique_ptr<Holder> holder_;
};

// What Windows refuses while a file has just been written, on one game folder, against
// the plain walk on a twin: the install completes as the plain one, or when the refusal
// outlasts the retries, the folder is as it was and the failure is the one met.
TEST(Retry, RefusalsForAMomentPassAndLastingOnesRollBackWithTheirCause) {
    const auto launcherIntoPlace = [](const Text&, const Text& to) { return to.ends_with(L"\\tovela_chs.exe"); };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<StagingDisk>(const Text& game, VirtualClock& clock)> disk;
        Cause failure;
        std::uint64_t heldFor = 0;  // a hold the undo must wait out, on the retries' clock
    } cases[] = {
        {"the first renames denied for a moment",
         [](const Text&, VirtualClock&) { return std::make_unique<DeniedRenames>(4); }, Cause::None},
        {"the launcher's move into place denied for good",
         [&](const Text&, VirtualClock&) { return std::make_unique<DeniedRenames>(1000, launcherIntoPlace); },
         Cause::AccessDenied},
        {"a file in a new folder scanned for a moment",
         [](const Text& game, VirtualClock& clock) {
             return std::make_unique<ScannedAtCommit>(StagingFolderPath(game) + L"\\d0\\first.ks", clock, 300);
         },
         Cause::None},
        // Past the 3 s of the folder's rename, though not past the undo's own retries.
        {"a file in a new folder scanned for longer than the retries",
         [](const Text& game, VirtualClock& clock) {
             return std::make_unique<ScannedAtCommit>(StagingFolderPath(game) + L"\\d0\\first.ks", clock, 4000);
         },
         Cause::FileInUse, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameAndTwin twin(L"retry");
        const Text &archive = twin.archive, &plain = twin.plain, &game = twin.game;
        const Outcome expected = ExtractOnDisk(archive, plain);
        WriteTestFile(plain + L"\\tovela_chs.exe", kLauncherBytes);

        VirtualClock clock;
        const std::unique_ptr<StagingDisk> refusing = c.disk(game, clock);
        RetryingDisk disk(*refusing, clock);
        const StagedRun run = InstallStaged(archive, game, disk);
        EXPECT_EQ(run.events, expected.events);
        EXPECT_EQ(run.failure, c.failure);
        if (c.failure == Cause::None) {
            EXPECT_TRUE(run.committed);
            EXPECT_EQ(DifferencesFromPlain(plain, game), "");
        } else {
            EXPECT_FALSE(run.committed);
            EXPECT_TRUE(run.restored);
            EXPECT_EQ(twin.ChangedSinceMade(), "");
        }
        if (c.heldFor > 0) {
            // The commit's rename gave up after its 3 s; the undo met the hold and waited
            // until it ended, and at most one wait longer.
            const auto waits = RetryWaits();
            EXPECT_GE(clock.Now(), c.heldFor);
            EXPECT_LE(clock.Now(), c.heldFor + *std::max_element(waits.begin(), waits.end()));
        }
    }
}

// A scanner in a second process holds every new file of the game folder for a while:
// an install, and one over it, end as they do without it.
TEST(Retry, InstallsUnderAScannerEndAsWithoutIt) {
    const GameAndTwin twin(L"retry");
    const Text &archive = twin.archive, &plain = twin.plain, &game = twin.game;
    SleepingClock clock;
    FolderRenameRule windows;
    RetryingDisk disk(windows, clock);
    ScannerStandIn scanner(game, 300);
    for (const char* install : {"the first install", "an install over it"}) {
        SCOPED_TRACE(install);
        ASSERT_TRUE(InstallStaged(archive, plain).committed);
        const StagedRun run = InstallStaged(archive, game, disk);
        EXPECT_TRUE(run.committed);
        EXPECT_EQ(DifferencesFromPlain(plain, game), "");
    }
    EXPECT_GT(scanner.Stop(), 10u) << "the stand-in should have held the new files";
}

// A reader that shares delete access (a preview pane, a sync client) does not make a game
// file "in use": it can be moved aside all the same. The running game, which does not
// share it, still stops the install, and nothing changes.
TEST(Replaceable, OnlyAHolderThatDoesNotShareDeleteStopsTheInstall) {
    struct Case {
        const char* name;
        DWORD sharing;
        Cause failure;
    } cases[] = {
        {"a reader sharing delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, Cause::None},
        {"the running game", FILE_SHARE_READ, Cause::FileInUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameAndTwin twin(L"replaceable");
        const Text &archive = twin.archive, &plain = twin.plain, &game = twin.game;
        ExtractOnDisk(archive, plain);
        WriteTestFile(plain + L"\\tovela_chs.exe", kLauncherBytes);

        UniqueFile reader(CreateFileW((game + L"\\data\\readme.txt").c_str(), GENERIC_READ, c.sharing, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader.valid());
        CountingClock clock;
        RetryingDisk disk(Win32StagingDiskWithoutRetries(), clock);
        const StagedRun run = InstallStaged(archive, game, disk);
        EXPECT_EQ(run.failure, c.failure);
        reader.reset();
        if (c.failure == Cause::None) {
            EXPECT_TRUE(run.committed);
            // The original, kept aside while the reader had it, goes with the next run.
            static_cast<void>(Recover(game));
            EXPECT_EQ(DifferencesFromPlain(plain, game), "");
        } else {
            EXPECT_TRUE(run.restored);
            EXPECT_EQ(twin.ChangedSinceMade(), "");
        }
    }
}

// A folder an earlier install made goes whole at the next install when every file in it
// changed. On Windows its move aside fails while the running game holds a file in it:
// then nothing changes.
TEST(Replaceable, TheRunningGameHoldingAFileInAFolderReplacedWholeStopsTheInstall) {
    TempFolder work(L"replaceable");
    const Text game = work / L"game";
    MakeGame(game);
    ASSERT_TRUE(InstallStaged(WriteArchive(work, PatchMembers(), L"first.bin"), game).committed);
    std::vector<ZipEntry> next = PatchMembers();
    for (ZipEntry& member : next)
        if (member.name.starts_with("data/scenario/") && !member.name.ends_with('/')) member.data += " (1.1)";
    const Text archive = WriteArchive(work, next, L"next.bin");
    const FolderSnapshot installed = TakeSnapshot(game);
    UniqueFile gameReading(CreateFileW((game + L"\\data\\scenario\\first.ks").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(gameReading.valid());
    CountingClock clock;
    FolderRenameRule windows;
    RetryingDisk disk(windows, clock);
    const StagedRun run = InstallStaged(archive, game, disk);
    gameReading.reset();
    EXPECT_EQ(run.failure, Cause::FileInUse);
    EXPECT_TRUE(run.restored);
    EXPECT_EQ(ChangedSince(installed, game), "");
}

// Many files removed in one call: one that someone holds is tried again until it is let
// go; one held for good stays, and is the only one.
TEST(RetryingDisk, ManyFilesGoInOneCallAndOnlyAHeldOneIsTriedAgain) {
    TempFolder work(L"retry");
    std::vector<Text> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back(work / (L"f" + std::to_wstring(i)));
        WriteTestFile(files.back(), "x");
    }
    VirtualClock clock;
    RetryingDisk disk(Win32StagingDiskWithoutRetries(), clock);
    {
        const Holder briefly(files[7], clock, 200);
        ASSERT_TRUE(briefly.holding());
        EXPECT_TRUE(disk.RemoveFiles(files));
    }
    for (const Text& file : files) EXPECT_FALSE(PathExists(file)) << ToUtf8(file);

    for (const Text& file : files) WriteTestFile(file, "x");
    const UniqueFile forGood(CreateFileW(files[3].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                         nullptr));
    ASSERT_TRUE(forGood.valid());
    CountingClock counting;
    RetryingDisk counted(Win32StagingDiskWithoutRetries(), counting);
    EXPECT_FALSE(counted.RemoveFiles(files));
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(PathExists(files[i]), i == 3) << ToUtf8(files[i]);
    EXPECT_EQ(counting.waits.size(), RetryWaits().size()) << "the held one alone is tried again";
}

// Each file that is to replace an original that then goes for good is on the disk before
// the first rename, and so is the install record; only those: the real layer flushes them
// side by side, on threads of its own.
TEST(Flush, EveryReplacingFileIsFlushedBeforeTheFirstRename) {
    class Recording final : public ForwardingDisk {
    public:
        Recording() : ForwardingDisk(Win32StagingDiskWithoutRetries()) {}
        DiskError Rename(const Text& from, const Text& to) override {
            std::lock_guard lock(mutex);
            renamed = true;
            return real_.Rename(from, to);
        }
        DiskError FlushFile(const Text& path) override {
            const DiskError error = real_.FlushFile(path);
            std::lock_guard lock(mutex);
            if (!renamed && error == DiskError::None) flushed.insert(path);
            return error;
        }
        std::mutex mutex;  // flushes come from several threads
        std::set<Text> flushed;
        bool renamed = false;
    } recording;
    CountingClock clock;
    RetryingDisk disk(recording, clock);
    TempFolder work(L"flush");
    const Text archive = WriteArchive(work, PatchMembers());
    const Text game = work / L"game";
    MakeGame(game);
    // The first install keeps the originals of patch.xp3 and data\readme.txt, so only its
    // record must be on the disk; the new files replace nothing.
    ASSERT_TRUE(InstallStaged(archive, game, disk).committed);
    EXPECT_EQ(recording.flushed.size(), 1u);
    for (const Text& path : recording.flushed)
        EXPECT_EQ(path.rfind(StagingFolderPath(game), 0), 0u) << ToUtf8(path);
    const auto again = [&] {
        {
            std::lock_guard lock(recording.mutex);
            recording.flushed.clear();
            recording.renamed = false;
        }
        ASSERT_TRUE(InstallStaged(archive, game, disk).committed);
        for (const Text& path : recording.flushed)
            EXPECT_EQ(path.rfind(StagingFolderPath(game), 0), 0u) << ToUtf8(path);
    };
    // One over it replaces only the first's files as it left them, the patch's own bytes,
    // which any install writes again: the record alone must be on the disk.
    again();
    EXPECT_EQ(recording.flushed.size(), 1u);
    // What the player changed since goes only once what replaces it is on the disk.
    WriteTestFile(game + L"\\patch.xp3", "edited by the player");
    WriteTestFile(game + L"\\data\\scenario\\first.ks", "edited too");
    again();
    EXPECT_EQ(recording.flushed.size(), 3u);
}

// Under Wine a folder made immutable answers DeleteFileW and RemoveDirectoryW with success
// while the names stay, as Windows leaves a name pending deletion or refuses a limited token
// under Program Files: the disk checks that the name is gone, and the recovery of a journal
// it cannot clear there says the disk refuses this run, which an administrator's could not.
TEST(Win32Disk, ADeleteReportedDoneWhileTheNameStaysIsNotTakenAsDone) {
    TempFolder work(L"immutable");
    const Text game = work / L"game";
    ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
    const Text journal = JournalPath(game), staging = StagingFolderPath(game);
    WriteTestFile(journal, journal_line::Header());
    ASSERT_TRUE(CreateDirectoryW(staging.c_str(), nullptr));
    RefusingFolder refusal(game);
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    ASSERT_TRUE(RemoveDirectoryW(staging.c_str())) << "the stand-in: Wine answers success";
    ASSERT_TRUE(PathExists(staging)) << "the stand-in: the name stays";

    StagingDisk& raw = Win32StagingDiskWithoutRetries();
    EXPECT_FALSE(raw.RemoveFile(journal));
    EXPECT_FALSE(raw.RemoveFolder(staging));
    EXPECT_TRUE(raw.Listed(journal));
    CountingClock clock;
    RetryingDisk disk(raw, clock);
    Recovery done = Recovery::NothingToDo;
    EXPECT_EQ(RecoverInterruptedTransaction(disk, game, done), (Problem{Cause::InterruptedDenied, staging}));
    EXPECT_TRUE(PathExists(journal)) << "the journal stays for a run that may finish it";

    refusal.Lift();
    ASSERT_FALSE(refusal.refusing()) << "chattr -i failed";
    EXPECT_EQ(RecoverInterruptedTransaction(disk, game, done), Problem{});
    EXPECT_EQ(done, Recovery::RolledBack);
    EXPECT_FALSE(PathExists(journal));
    EXPECT_FALSE(PathExists(staging));
}

}  // namespace
