// The retry layer's policy on a disk in memory whose files someone holds: what it tries
// again, for how long, and what it hands on. Time passes only as the layer waits, so the
// cases count tries and waits instead of timing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <set>

#include "payload/install/retrying_disk.h"
#include "tests/payload/virtual_clock.h"

namespace {

// Files and folders by full path. A held file cannot be renamed or removed ("in use"),
// and a folder holding one refuses its rename with "access denied", as Windows does while
// a scanner reads a new file without delete sharing. Calls may come from several threads.
class HoldingDisk final : public StagingDisk {
public:
    void AddFolder(const Text& path) { folders_.insert(path); }
    void AddFile(const Text& path) { files_.insert(path); }
    void Hold(const Text& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void LetGo(const Text& path) {
        std::lock_guard lock(mutex_);
        held_.erase(path);
    }
    // The next `times` renames answer `answer` whatever the paths.
    void RefuseRenames(int times, DiskError answer) {
        refusals_ = times;
        refusal_ = answer;
    }
    int renames = 0;

    std::unique_ptr<HeldClaim> ClaimFolder(const Text&) override { return std::make_unique<HeldClaim>(); }
    DiskError ProbeNewFile(const Text&) override { return DiskError::None; }
    DiskError Rename(const Text& from, const Text& to) override {
        std::lock_guard lock(mutex_);
        ++renames;
        if (refusals_ > 0) {
            --refusals_;
            return refusal_;
        }
        if (files_.count(to) || folders_.count(to)) return DiskError::AlreadyExists;
        if (held_.count(from)) return DiskError::InUse;
        if (folders_.count(from)) {
            if (HoldsLocked(from)) return DiskError::AccessDenied;
            folders_.erase(from);
            folders_.insert(to);
            return DiskError::None;
        }
        if (!files_.erase(from)) return DiskError::PathNotFound;
        files_.insert(to);
        return DiskError::None;
    }
    bool RemoveFile(const Text& path) override {
        std::lock_guard lock(mutex_);
        if (held_.count(path)) return false;
        files_.erase(path);
        return true;
    }
    bool RemoveFolder(const Text& path) override {
        std::lock_guard lock(mutex_);
        if (!ListLocked(path).empty()) return false;
        folders_.erase(path);
        return true;
    }
    bool IsFile(const Text& path) override {
        std::lock_guard lock(mutex_);
        return files_.count(path) > 0;
    }
    bool IsFolder(const Text& path) override {
        std::lock_guard lock(mutex_);
        return folders_.count(path) > 0;
    }
    // A folder cannot be opened as a file: "access denied", which for a file would pass.
    DiskError CheckReplaceable(const Text& path) override {
        std::lock_guard lock(mutex_);
        if (folders_.count(path)) return DiskError::AccessDenied;
        return held_.count(path) ? DiskError::InUse : DiskError::None;
    }
    std::optional<FileTime> FolderWriteTime(const Text&) override { return FileTime{0}; }
    void SetFolderWriteTime(const Text&, FileTime) override {}
    std::vector<Text> List(const Text& folder) override {
        std::lock_guard lock(mutex_);
        return ListLocked(folder);
    }
    std::unique_ptr<JournalFile> CreateJournal(const Text&) override { return nullptr; }
    std::optional<std::string> ReadWhole(const Text&) override { return std::nullopt; }
    DiskError FlushFile(const Text&) override { return DiskError::None; }
    bool CreateFolder(const Text& path) override {
        std::lock_guard lock(mutex_);
        return folders_.insert(path).second;
    }
    std::optional<FileState> StateOf(const Text& path) override {
        if (!IsFile(path)) return std::nullopt;
        return FileState{};
    }
    std::optional<std::uint32_t> Crc32Of(const Text&) override { return std::nullopt; }

private:
    std::vector<Text> ListLocked(const Text& folder) const {
        std::vector<Text> names;
        const Text prefix = folder + L"\\";
        for (const std::set<Text>* kind : {&files_, &folders_})
            for (const Text& path : *kind)
                if (path.starts_with(prefix) && path.find(L'\\', prefix.size()) == Text::npos)
                    names.push_back(path.substr(prefix.size()));
        return names;
    }
    bool HoldsLocked(const Text& folder) const {
        const Text prefix = folder + L"\\";
        return std::any_of(held_.begin(), held_.end(), [&](const Text& path) { return path.starts_with(prefix); });
    }

    std::mutex mutex_;
    std::set<Text> files_, folders_, held_;
    int refusals_ = 0;
    DiskError refusal_ = DiskError::None;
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
    RetryingDisk disk(memory, clock);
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
        RetryingDisk disk(memory, clock);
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
        RetryingDisk disk(memory, clock);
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
    RetryingDisk disk(memory, clock);
    EXPECT_EQ(disk.Rename(L"C:\\g\\d0", L"C:\\g\\scenario"), DiskError::InUse);
    EXPECT_EQ(letGoAt, 0u) << "still held when the first call gave up";
    EXPECT_EQ(disk.Rename(L"C:\\g\\d0", L"C:\\g\\scenario"), DiskError::None);
    EXPECT_GE(letGoAt, 4000u);
    EXPECT_LT(Sum(clock.waits), 2 * 3000u);
    EXPECT_TRUE(memory.IsFolder(L"C:\\g\\scenario"));
}

// Removals are tried again only while what they remove is still there and could go.
TEST(RetryPolicy, RemovalsAreTriedAgainOnlyWhileTheyCouldStillPass) {
    HoldingDisk memory;
    memory.AddFolder(L"C:\\g\\full");
    memory.AddFile(L"C:\\g\\full\\inside");
    memory.AddFolder(L"C:\\g\\empty");
    VirtualClock clock;
    RetryingDisk disk(memory, clock);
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
        RetryingDisk disk(memory, clock);
        EXPECT_EQ(disk.RemoveFiles(files), !forGood);
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(memory.IsFile(files[i]), forGood && i == 7) << ToUtf8(files[i]);
        if (forGood)
            EXPECT_EQ(clock.waits.size(), RetryWaits().size()) << "the held one alone is tried again";
        else
            EXPECT_LT(Sum(clock.waits), 3000u);
    }
}

}  // namespace
