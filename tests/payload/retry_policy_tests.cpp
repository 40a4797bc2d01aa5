// The retry layer's policy on a disk in memory whose files someone holds: what it tries
// again, for how long, and what it hands on. Time passes only as the layer waits, so the
// cases count tries and waits instead of timing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "payload/install/disk_layer.h"
#include "payload/install/memory_disk.h"
#include "payload/install/retry_policy.h"
#include "payload/install/retrying_disk.h"
#include "tests/payload/virtual_clock.h"

namespace {

// The disk in memory (payload/install/memory_disk.h) with the folder C:\g: a held file
// cannot be renamed or removed ("in use"), and a folder holding one refuses its rename with
// "access denied", as Windows does while a scanner reads a new file without delete
// sharing. Its renames are counted, and refused when asked. Calls may come from several
// threads.
struct HoldingDisk {
    HoldingDisk() {
        disk.AddFolder(L"C:\\g");
        disk.refuse = [this](const MemoryDisk::Call& call) {
            if (call.op != MemoryDisk::Op::Rename) return DiskError::None;
            ++renames;
            if (refusals == 0) return DiskError::None;
            --refusals;
            return refusal;
        };
    }
    void AddFolder(const Text& path) { disk.AddFolder(path); }
    void AddFile(const Text& path) { disk.AddFile(path, "x"); }
    void Hold(const Text& path) { disk.Hold(path); }
    void LetGo(const Text& path) { disk.LetGo(path); }
    // The next `times` renames answer `answer` whatever the paths.
    void RefuseRenames(int times, DiskError answer) {
        refusals = times;
        refusal = answer;
    }

    MemoryDisk disk;
    int renames = 0;
    int refusals = 0;
    DiskError refusal = DiskError::None;
};

std::uint64_t Sum(const std::vector<std::uint32_t>& waits) {
    return std::accumulate(waits.begin(), waits.end(), std::uint64_t{0});
}

TEST(RetryPolicy, WaitsGrowAndAddUpToThreeSecondsForOneCall) {
    const auto waits = RetryWaits();
    EXPECT_TRUE(std::is_sorted(waits.begin(), waits.end() - 1)) << "each wait at least the one before, but the last";
    EXPECT_EQ(std::accumulate(waits.begin(), waits.end(), 0u), 3000u);

    HoldingDisk memory;
    memory.AddFile(L"C:\\g\\a");
    memory.Hold(L"C:\\g\\a");
    VirtualClock clock;
    RetryingDisk disk(memory.disk, clock);
    EXPECT_EQ(disk.Rename(L"C:\\g\\a", L"C:\\g\\b"), DiskError::InUse);
    EXPECT_EQ(clock.waits, std::vector<std::uint32_t>(waits.begin(), waits.end()));
    EXPECT_EQ(memory.renames, static_cast<int>(waits.size()) + 1) << "one try before the first wait";
}

// Only what passes when a holder lets go is tried again; the answer handed on is the last
// one the disk gave.
TEST(RetryPolicy, ARenameIsTriedAgainOnlyForRefusalsThatPass) {
    struct Case {
        const char* name;
        int refusals;
        DiskError answer, result;
        std::size_t waits;
    } cases[] = {
        {"in use for a moment", 3, DiskError::InUse, DiskError::None, 3},
        {"access denied for a moment", 1, DiskError::AccessDenied, DiskError::None, 1},
        {"in use for good", 1000, DiskError::InUse, DiskError::InUse, RetryWaits().size()},
        {"something in the way", 1000, DiskError::AlreadyExists, DiskError::AlreadyExists, 0},
        {"write protected", 1000, DiskError::WriteProtected, DiskError::WriteProtected, 0},
        {"disk full", 1000, DiskError::DiskFull, DiskError::DiskFull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HoldingDisk memory;
        memory.AddFile(L"C:\\g\\a");
        memory.RefuseRenames(c.refusals, c.answer);
        VirtualClock clock;
        RetryingDisk disk(memory.disk, clock);
        EXPECT_EQ(disk.Rename(L"C:\\g\\a", L"C:\\g\\b"), c.result);
        EXPECT_EQ(clock.waits.size(), c.waits);
    }
}

// Windows says "access denied" for a folder whose file is held: the layer finds the held
// file and says "in use", so that the player is told to close the game, not that the
// folder takes nothing.
TEST(RetryPolicy, AFolderThatStaysRefusedNamesTheHeldFileAsInUse) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "a file deep inside held" : "denied with nothing held");
        HoldingDisk memory;
        memory.AddFolder(L"C:\\g\\d");
        memory.AddFolder(L"C:\\g\\d\\e");
        memory.AddFile(L"C:\\g\\d\\e\\f");
        if (held)
            memory.Hold(L"C:\\g\\d\\e\\f");
        else
            memory.RefuseRenames(1000, DiskError::AccessDenied);
        VirtualClock clock;
        RetryingDisk disk(memory.disk, clock);
        EXPECT_EQ(disk.Rename(L"C:\\g\\d", L"C:\\g\\x"), held ? DiskError::InUse : DiskError::AccessDenied);
        EXPECT_EQ(clock.waits.size(), RetryWaits().size());
    }
}

// A hold longer than one call's retries and shorter than two: the commit's rename gives
// up, and the undo's, which comes after it, gets through. Counted in retries, not seconds.
TEST(RetryPolicy, AHoldPastOneCallsRetriesEndsWithinTheNextCallsRetries) {
    HoldingDisk memory;
    memory.AddFolder(L"C:\\g\\d0");
    memory.AddFile(L"C:\\g\\d0\\first.ks");
    memory.Hold(L"C:\\g\\d0\\first.ks");
    VirtualClock clock;
    std::uint64_t letGoAt = 0;
    clock.After(4000, [&] {
        memory.LetGo(L"C:\\g\\d0\\first.ks");
        letGoAt = clock.Now();
    });
    RetryingDisk disk(memory.disk, clock);
    EXPECT_EQ(disk.Rename(L"C:\\g\\d0", L"C:\\g\\scenario"), DiskError::InUse);
    EXPECT_EQ(letGoAt, 0u) << "still held when the first call gave up";
    EXPECT_EQ(disk.Rename(L"C:\\g\\d0", L"C:\\g\\scenario"), DiskError::None);
    EXPECT_GE(letGoAt, 4000u);
    EXPECT_LT(Sum(clock.waits), 2 * 3000u);
    EXPECT_TRUE(memory.disk.IsFolder(L"C:\\g\\scenario"));
}

// Removals are tried again only while what they remove is still there and could go.
TEST(RetryPolicy, RemovalsAreTriedAgainOnlyWhileTheyCouldStillPass) {
    HoldingDisk memory;
    memory.AddFolder(L"C:\\g\\full");
    memory.AddFile(L"C:\\g\\full\\inside");
    memory.AddFolder(L"C:\\g\\empty");
    VirtualClock clock;
    RetryingDisk disk(memory.disk, clock);
    EXPECT_FALSE(disk.RemoveFolder(L"C:\\g\\full")) << "a folder with a file in it stays";
    EXPECT_TRUE(disk.RemoveFolder(L"C:\\g\\empty"));
    EXPECT_TRUE(disk.RemoveFile(L"C:\\g\\missing")) << "nothing of that name is left";
    EXPECT_EQ(disk.CheckReplaceable(L"C:\\g\\full"), DiskError::AccessDenied) << "a folder stays one";
    EXPECT_TRUE(clock.waits.empty());

    memory.Hold(L"C:\\g\\full\\inside");
    clock.After(200, [&] { memory.LetGo(L"C:\\g\\full\\inside"); });
    EXPECT_TRUE(disk.RemoveFile(L"C:\\g\\full\\inside"));
    EXPECT_GE(Sum(clock.waits), 200u);
    EXPECT_LT(Sum(clock.waits), 3000u);
}

// Many files go in one call, side by side; only one that someone holds is tried again,
// until it is let go, or to the end of the retries when it is held for good.
TEST(RetryPolicy, ManyFilesGoInOneCallAndOnlyAHeldOneIsTriedAgain) {
    for (const bool forGood : {false, true}) {
        SCOPED_TRACE(forGood ? "held for good" : "held for a moment");
        HoldingDisk memory;
        std::vector<Text> files;
        for (int i = 0; i < 40; ++i) {
            files.push_back(L"C:\\g\\f" + std::to_wstring(i));
            memory.AddFile(files.back());
        }
        memory.Hold(files[7]);
        VirtualClock clock;
        if (!forGood) clock.After(200, [&] { memory.LetGo(files[7]); });
        RetryingDisk disk(memory.disk, clock);
        EXPECT_EQ(disk.RemoveFiles(files), !forGood);
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(memory.disk.IsFile(files[i]), forGood && i == 7) << ToUtf8(files[i]);
        if (forGood)
            EXPECT_EQ(clock.waits.size(), RetryWaits().size()) << "the held one alone is tried again";
        else
            EXPECT_LT(Sum(clock.waits), 3000u);
    }
}

// A delete that Windows reports done while another program still holds the file (with
// delete sharing) leaves the name pending deletion: never taken as gone. It is waited for
// as a held file is, and once it outlasts the wait it is told as in use, never as a folder
// that refuses this run.
TEST(RetryPolicy, ANamePendingDeletionIsWaitedForAsAHeldFile) {
    for (const bool forGood : {false, true}) {
        SCOPED_TRACE(forGood ? "held for good" : "let go after 200 ms");
        MemoryDisk memory;
        memory.AddFolder(L"C:\\g");
        memory.AddFile(L"C:\\g\\a", "x");
        memory.Hold(L"C:\\g\\a", true);
        VirtualClock clock;
        if (!forGood) clock.After(200, [&] { memory.LetGo(L"C:\\g\\a"); });
        RetryingDisk disk(memory, clock);
        EXPECT_EQ(disk.RemoveFile(L"C:\\g\\a"), !forGood);
        EXPECT_EQ(memory.Listed(L"C:\\g\\a"), forGood);
        if (forGood) {
            EXPECT_EQ(clock.waits.size(), RetryWaits().size());
            EXPECT_EQ(disk.CheckReplaceable(L"C:\\g\\a"), DiskError::InUse);
            EXPECT_EQ(disk.Rename(L"C:\\g\\a", L"C:\\g\\b"), DiskError::InUse);
            EXPECT_FALSE(disk.RemoveFolder(L"C:\\g")) << "a folder listing a pending name stays";
        } else {
            EXPECT_GE(Sum(clock.waits), 200u);
            EXPECT_LT(Sum(clock.waits), 3000u);
        }
    }
}

// A rename that the disk reports done while the old name is still there is not done: it is
// handed on as refused, so that the transaction undoes rather than counts on it.
TEST(RetryPolicy, ARenameReportedDoneWhileTheOldNameStaysIsRefused) {
    class ReportsDone final : public DiskLayer {
    public:
        using DiskLayer::DiskLayer;
        DiskError Rename(const Text&, const Text&) override { return DiskError::None; }
    };
    MemoryDisk memory;
    memory.AddFolder(L"C:\\g");
    memory.AddFile(L"C:\\g\\a", "x");
    ReportsDone reportsDone(memory);
    VirtualClock clock;
    RetryingDisk disk(reportsDone, clock);
    EXPECT_EQ(disk.Rename(L"C:\\g\\a", L"C:\\g\\b"), DiskError::AccessDenied);
    RetryingDisk plain(memory, clock);
    EXPECT_EQ(plain.Rename(L"C:\\g\\a", L"C:\\g\\b"), DiskError::None);
}

}  // namespace
