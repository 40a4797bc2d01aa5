#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <set>

#include "payload/extract/member_names.h"
#include "payload/install/journal.h"
#include "payload/install/long_path.h"
#include "payload/install/recovery.h"
#include "payload/install/staging_file_system.h"
#include "payload/extract/win32_file_system.h"
#include "platform/handles.h"
#include "tests/payload/forwarding_disk.h"
#include "tests/payload/extract_support.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/rollback_support.h"

namespace {

// A share mode of 0 makes every other attempt to open the file for reading, writing or deleting
// fail until the handle is closed.
UniqueFile HoldOpen(const Text& path) {
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The bytes of the originals the installs keep aside, whatever their numbers.
std::multiset<std::string> KeptBytes(const FolderSnapshot& own) {
    // A multiset, so that two originals with equal bytes count twice and a lost one is noticed.
    std::multiset<std::string> kept;
    for (const auto& [path, entry] : own)
        if (!entry.folder && path.starts_with(L"~tvc~originals\\")) kept.insert(entry.bytes);
    return kept;
}

// Lets the n-th rename (from 1) fail as if the file had just come into use.
class FailingRename final : public ForwardingDisk {
public:
    explicit FailingRename(int n) : failAt_(n) {}
    DiskError Rename(const Text& from, const Text& to) override {
        // The count goes up before the comparison, so an n of 0 never fails. Just the one call is
        // refused: the renames that an undo makes afterwards get through to the real disk.
        return ++renames_ == failAt_ ? DiskError::InUse : real_.Rename(from, to);
    }

private:
    int failAt_;
    int renames_ = 0;
};

// Windows (not Wine) refuses a plain path at the limit: a folder from 248 characters
// on, a file from 260 on. The long form has no limit.
class WindowsPathLimits final : public FileSystem {
public:
    bool Exists(const Text& path) override { return !Refused(path, 260) && real_.Exists(path); }
    bool CreateFolder(const Text& path) override { return !Refused(path, 248) && real_.CreateFolder(path); }
    bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        return !Refused(path, 260) && real_.SetAttributes(path, attributes);
    }
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override {
        return Refused(path, 260) ? nullptr : real_.CreateOutput(path, attributes);
    }
    bool FullPath(const Text& path, Text& full) override { return real_.FullPath(path, full); }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override { return real_.OpenArchive(path); }

private:
    static bool Refused(const Text& path, std::size_t limit) {
        return path.rfind(L"\\\\?\\", 0) != 0 && path.size() >= limit;
    }
    Win32FileSystem real_;
};

// A drive that takes nothing, as Windows answers for a read-only medium (Wine reports a
// read-only mount as access denied).
class WriteProtectedDrive final : public FileSystem {
public:
    bool Exists(const Text& path) override { return real_.Exists(path); }
    bool CreateFolder(const Text&) override {
        // The error is set only when a write is attempted, so FirstError reports None until
        // something has tried to create a folder or a file.
        error_ = DiskError::WriteProtected;
        return false;
    }
    bool SetAttributes(const Text&, std::uint32_t) override { return false; }
    std::unique_ptr<OutputFile> CreateOutput(const Text&, std::uint32_t) override {
        error_ = DiskError::WriteProtected;
        return nullptr;
    }
    bool FullPath(const Text& path, Text& full) override { return real_.FullPath(path, full); }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override { return real_.OpenArchive(path); }
    DiskError FirstError() const override { return error_; }

private:
    Win32FileSystem real_;
    DiskError error_ = DiskError::None;
};

TEST(Rollback, AnInstallOnAReadOnlyDriveSaysSoAndChangesNothing) {
    TempFolder game;
    MakeGame(game.path());
    const FolderSnapshot before = TakeSnapshot(game.path());
    WriteProtectedDrive drive;
    GameFolderWork work(game.path(), drive, RetryingRealDisk());
    ASSERT_EQ(work.Open(), Problem{});
    EXPECT_EQ(work.BeginInstall().cause, Cause::ReadOnlyDrive);
    EXPECT_EQ(ChangedSince(before, game.path()), "");
}

// The prefix counts in any letter case, at any level and after either kind of slash, but only at
// the start of a level and with its closing tilde: "data/~Tvc~b1" is reserved, while "~tvc" and
// "x~tvc~" are accepted.
TEST(ReservedNames, NoMemberLevelMayBeginWithTheInstallersPrefix) {
    struct Case {
        const char* name;
        NameVerdict verdict;
    } cases[] = {
        {"~tvc~journal", NameVerdict::Reserved},
        {"~TVC~STAGE/s0", NameVerdict::Reserved},
        {"data/~Tvc~b1", NameVerdict::Reserved},
        {"data\\~tvc~", NameVerdict::Reserved},
        {"~tvc", NameVerdict::Accepted},
        {"x~tvc~", NameVerdict::Accepted},
        {"data/tvc~", NameVerdict::Accepted},
    };
    for (const Case& c : cases) {
        Text name;
        EXPECT_EQ(DecodeMemberName(c.name, false, name), c.verdict) << c.name;
    }
}

// Each fault, on one game folder, against the plain walk on a twin: the same result
// and events, and afterwards the folder exactly as before.
TEST(Rollback, EveryFaultLeavesTheGameFolderAsItWas) {
    struct Case {
        const char* name;
        int damaged = -1;                 // the member with a wrong CRC-32
        const wchar_t* heldOpen = nullptr;  // a game file in use by the game
        int failRename = 0;               // the commit's n-th rename fails
        std::vector<ZipEntry> extra = {};
    } cases[] = {
        {"damaged first member", 0},
        {"damaged middle member", 4},
        {"damaged last member", 7},
        {"a member over a game file in use", -1, L"data\\readme.txt"},
        {"the launcher in use", -1, L"tovela_chs.exe"},
        {"a member whose folder is a game file", -1, nullptr, 0, {FileEntry("tovela.exe/x.ks", "x")}},
        {"folders the archive does not list, then a failed rename", -1, nullptr, 5,
         {FileEntry("unlisted/deep/x.ks", "x"), FileEntry("data/unlisted/y.ks", "y")}},
        {"a member with the installer's own prefix", -1, nullptr, 0, {FileEntry("~tvc~journal", "x")}},
        {"the first rename of the commit fails", -1, nullptr, 1},
        {"a rename in the middle of the commit fails", -1, nullptr, 5},
        // Seven files (two with a backup each) and the new folder data\scenario, moved last.
        {"the last rename of the commit fails", -1, nullptr, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZipEntry> members = PatchMembers();
        if (c.damaged >= 0) members[c.damaged].crc = 0x12345678;
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        GameAndTwin twin(L"rollback", members);
        const Text &archive = twin.archive, &plain = twin.plain, &game = twin.game;
        if (c.heldOpen) {
            WriteTestFile(plain + L"\\" + c.heldOpen, "in use");
            WriteTestFile(game + L"\\" + c.heldOpen, "in use");
            SetOldTimes(game + L"\\" + c.heldOpen);
            SetOldTimes(game + L"\\data");
            SetOldTimes(game);
            twin.before = TakeSnapshot(game);
        }
        UniqueFile plainHolder, gameHolder;
        if (c.heldOpen) {
            plainHolder = HoldOpen(plain + L"\\" + c.heldOpen);
            gameHolder = HoldOpen(game + L"\\" + c.heldOpen);
            ASSERT_TRUE(gameHolder.valid());
        }
        const Outcome expected = ExtractOnDisk(archive, plain);

        FailingRename faulty(c.failRename);
        const StagedRun run = InstallStaged(archive, game, c.failRename ? static_cast<StagingDisk&>(faulty) : RetryingRealDisk());
        gameHolder.reset();

        EXPECT_EQ(run.result, expected.result);
        EXPECT_EQ(run.events, expected.events);
        EXPECT_FALSE(run.committed);
        EXPECT_TRUE(run.restored);
        EXPECT_EQ(twin.ChangedSinceMade(), "");
    }
}

TEST(Rollback, ACommittedInstallEndsAsThePlainOneWithNothingExtra) {
    const GameAndTwin twin;
    const Text &archive = twin.archive, &plain = twin.plain, &game = twin.game;
    const Outcome expected = ExtractOnDisk(archive, plain);
    WriteTestFile(plain + L"\\tovela_chs.exe", kLauncherBytes);

    const StagedRun run = InstallStaged(archive, game);
    ASSERT_TRUE(run.committed);
    EXPECT_EQ(run.result, expected.result);
    EXPECT_EQ(run.events, expected.events);

    EXPECT_EQ(DifferencesFromPlain(plain, game), "");
    FolderSnapshot got = TakeSnapshot(game);
    ASSERT_TRUE(got.count(L"patch.xp3") && got.count(L"data\\readme.txt"));
    EXPECT_EQ(got.at(L"patch.xp3").attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_EQ(got.at(L"data\\readme.txt").attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Besides the patch: its record, and the two game files it replaced, moved aside as
    // they were (read-only, hidden).
    const FolderSnapshot own = TakeOwn(got);
    EXPECT_EQ(KeptBytes(own), (std::multiset<std::string>{"old patch", "read me"}));
    DWORD keptAttributes = 0;
    for (const auto& [path, entry] : own)
        if (!entry.folder && path != L"~tvc~record") keptAttributes |= entry.attributes;
    EXPECT_EQ(keptAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
    EXPECT_TRUE(own.count(L"~tvc~record"));
}

// Staged, a file lies deeper than where it goes (a new folder "a" is made as
// "~tvc~stage\d0"), so members that just fit the path limit where they go would
// overflow it while staged. They install, and roll back, as the plain walk writes them.
TEST(Rollback, MembersAtThePathLimitInstallAndRollBackAsPlainOnes) {
    for (const bool damagedAfter : {false, true}) {
        SCOPED_TRACE(damagedAfter ? "a damaged member after them" : "every member whole");
        TempFolder work(L"rollback");
        // game\a\b has 247 characters, the longest folder path CreateDirectory takes, and
        // game\a\b\deep_11.txt 259, the longest file path.
        const std::size_t gameLength = 247 - 4;
        const std::size_t pad = gameLength - work.path().size() - 1;
        const Text plain = work / (L"p" + Text(pad - 1, L'x'));
        const Text game = work / (L"g" + Text(pad - 1, L'x'));
        ASSERT_EQ(game.size(), gameLength);
        std::vector<ZipEntry> members = {FolderEntry("a/"), FolderEntry("a/b/"), FileEntry("a/b/deep_11.txt", "deep"),
                                         FileEntry("a/b/c.txt", "c")};
        if (damagedAfter) {
            members.push_back(FileEntry("z.txt", "damaged"));
            members.back().crc = 0x12345678;
        }
        const Text archive = WriteArchive(work, members);
        MakeGame(plain);
        MakeGame(game);
        const FolderSnapshot before = TakeSnapshot(game);
        const Outcome expected = ExtractOnDisk(archive, plain);
        ASSERT_EQ(expected.result, damagedAfter ? 0 : 1);
        ASSERT_EQ(AttributesOf(plain + L"\\a\\b\\deep_11.txt") & FILE_ATTRIBUTE_DIRECTORY, 0u);

        WindowsPathLimits limits;
        const StagedRun run = InstallStaged(archive, game, RetryingRealDisk(), limits);
        EXPECT_EQ(run.result, expected.result);
        EXPECT_EQ(run.events, expected.events);
        if (damagedAfter) {
            EXPECT_FALSE(run.committed);
            EXPECT_TRUE(run.restored);
            EXPECT_EQ(ChangedSince(before, game), "");
            continue;
        }
        ASSERT_TRUE(run.committed);
        WriteTestFile(plain + L"\\tovela_chs.exe", kLauncherBytes);
        EXPECT_EQ(DifferencesFromPlain(plain, game), "");
    }
}

// An install compares what a listing tells of its earlier files with its record, which
// holds what asking for each file told: the two must agree, past the path limit too.
TEST(StagingDisk, AListingTellsOfEachNameWhatAskingForItTells) {
    TempFolder work(L"listing");
    const Text deep = work / (Text(120, L'd') + L"\\" + Text(120, L'e'));
    StagingDisk& disk = RetryingRealDisk();
    ASSERT_TRUE(disk.CreateFolder(work / Text(120, L'd')));
    ASSERT_TRUE(disk.CreateFolder(deep));
    for (const Text& folder : {work.path(), deep}) {
        SCOPED_TRACE(folder.size() > 260 ? "past the path limit" : "a short path");
        const Text big = folder + L"\\数据.bin";
        UniqueFile file(CreateFileW(LongPathForm(big).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER size{};
        size.QuadPart = 5'000'000'123;  // past 4 GiB: both halves of the size count
        ASSERT_TRUE(SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
        const FILETIME written{0x89abcdef, 0x01d9aa00};
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
        file.reset();
        ASSERT_TRUE(SetFileAttributesW(LongPathForm(big).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(disk.CreateFolder(folder + L"\\sub"));
        const std::vector<ListedEntry> entries = disk.ListEntries(folder);
        std::set<Text> names;
        for (const ListedEntry& entry : entries) {
            names.insert(entry.name);
            const Text path = folder + L"\\" + entry.name;
            EXPECT_EQ(entry.folder, disk.IsFolder(path)) << entry.name;
            if (entry.folder) continue;
            const auto state = disk.StateOf(path);
            ASSERT_TRUE(state) << entry.name;
            EXPECT_EQ(entry.state.size, state->size) << entry.name;
            EXPECT_EQ(entry.state.lastWrite, state->lastWrite) << entry.name;
        }
        EXPECT_TRUE(names.count(L"数据.bin") && names.count(L"sub"));
        EXPECT_EQ(names.count(L".") + names.count(L".."), 0u);
        ASSERT_TRUE(SetFileAttributesW(LongPathForm(big).c_str(), FILE_ATTRIBUTE_NORMAL));
    }
    EXPECT_TRUE(disk.ListEntries(work / L"absent").empty());
}

// Replacements are staged in bucket folders of a few each; an install over hundreds of
// game files spans several, and commits or rolls back across all of them.
TEST(Rollback, ReplacementsAcrossStagingBucketsCommitAndRollBack) {
    const int files = static_cast<int>(kStagedPerBucket) * 2 + 3;
    struct Case {
        const char* name;
        bool damagedLast = false;
        int failRename = 0;  // the commit's n-th rename fails
    } cases[] = {
        {"every member whole"},
        {"the last member damaged", true},
        // Every original is then in a backup, in all three buckets, and must come back.
        {"the last member's move into place fails", false, 2 * files},
    };
    const auto text = [](const char* what, int i) {
        std::string joined = what;
        joined += std::to_string(i);
        return joined;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder work(L"rollback");
        std::vector<ZipEntry> members;
        for (int i = 0; i < files; ++i) members.push_back(FileEntry(text("f", i) + ".ks", text("new ", i)));
        if (c.damagedLast) members.back().crc = 0x12345678;
        const Text archive = WriteArchive(work, members);
        const Text game = work / L"game";
        CreateDirectoryW(game.c_str(), nullptr);
        for (int i = 0; i < files; ++i) {
            const Text path = game + L"\\f" + std::to_wstring(i) + L".ks";
            WriteTestFile(path, text("old ", i));
            SetOldTimes(path);
        }
        SetOldTimes(game);
        const FolderSnapshot before = TakeSnapshot(game);

        FailingRename faulty(c.failRename);
        const StagedRun run =
            InstallStaged(archive, game, c.failRename ? static_cast<StagingDisk&>(faulty) : RetryingRealDisk());
        const bool fails = c.damagedLast || c.failRename;
        EXPECT_EQ(run.result, c.damagedLast ? 0 : 1);
        EXPECT_EQ(run.committed, !fails);
        if (fails) {
            EXPECT_TRUE(run.restored);
            EXPECT_EQ(ChangedSince(before, game), "");
            continue;
        }
        FolderSnapshot after = TakeSnapshot(game);
        // Every original kept aside, across buckets of their own.
        const FolderSnapshot own = TakeOwn(after);
        std::multiset<std::string> originals;
        for (int i = 0; i < files; ++i) originals.insert(text("old ", i));
        EXPECT_EQ(KeptBytes(own), originals);
        // Only the members and the launcher beside the folder itself (""): nothing staged is left.
        for (const auto& [path, entry] : after)
            EXPECT_TRUE(path.empty() || path == L"tovela_chs.exe" || (path[0] == L'f' && path.ends_with(L".ks")))
                << ToUtf8(path);
        EXPECT_EQ(after.size(), static_cast<std::size_t>(files) + 2);
        for (int i : {0, files / 2, files - 1}) {
            EXPECT_EQ(ReadTestFile(game + L"\\f" + std::to_wstring(i) + L".ks"), text("new ", i));
        }
    }
}

// A full disk needs a small file system that the test driver mounts under the build
// folder (a tmpfs of 1 MiB, as root) and names, as a Linux path, in TOVELA_SMALL_DISK.
TEST(Rollback, AFullDiskLeavesTheGameFolderAsItWas) {
    const Text root = SmallDiskRoot();
    if (root.empty()) GTEST_SKIP() << "no small disk mounted (mounting a tmpfs needs root): the full-disk case is not run";
    TempFolder work(L"rollback");
    std::vector<ZipEntry> members = PatchMembers();
    members.insert(members.begin() + 5, FileEntry("data/scenario/big.ks", NoiseBytes(3 << 20, 7), 0));
    const Text archive = WriteArchive(work, members);  // on the ordinary disk
    const Text plain = root + L"\\plain";
    const Text game = root + L"\\game";
    RemoveTree(plain);
    RemoveTree(game);

    MakeGame(plain);
    const Outcome expected = ExtractOnDisk(archive, plain);
    RemoveTree(plain);
    ASSERT_EQ(expected.result, 0) << "the member should not fit";

    MakeGame(game);
    const FolderSnapshot before = TakeSnapshot(game);
    const StagedRun run = InstallStaged(archive, game);
    EXPECT_EQ(run.result, expected.result);
    EXPECT_EQ(run.events, expected.events);
    EXPECT_TRUE(run.restored);
    EXPECT_EQ(ChangedSince(before, game), "");
    RemoveTree(game);
}

// The installer killed at points of its work, then started again on the folder.
TEST(Rollback, AnInstallKilledMidwayIsFinishedByTheNextRun) {
    const Text victim = VictimPath();
    struct Case {
        const char* name;
        const wchar_t* mode;
        Recovery recovery;
    } cases[] = {
        {"killed while extracting", L"extract 0", Recovery::RolledBack},
        {"killed before the commit's first rename", L"rename 1", Recovery::RolledBack},
        {"killed between the renames of the commit", L"rename 4", Recovery::RolledBack},
        {"killed after the commit's last rename", L"note 0", Recovery::RolledBack},
        {"killed after the commit was noted", L"noted 0", Recovery::Completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder work(L"rollback");
        std::vector<ZipEntry> members = PatchMembers();
        for (int i = 0; i < 60; ++i)
            members.push_back(FileEntry("data/scenario/bulk" + std::to_string(i) + ".ks", NoiseBytes(1 << 20, i), 0));
        const Text archive = WriteArchive(work, members);
        const Text game = work / L"game";
        MakeGame(game);
        const FolderSnapshot before = TakeSnapshot(game);

        const Text eventName = L"tovela-victim-" + std::to_wstring(GetCurrentProcessId());
        UniqueKernelHandle extracting(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        Text command = L"\"" + victim + L"\" " + c.mode + L" " + eventName + L" \"" + archive + L"\" \"" + game + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
        UniqueKernelHandle process(started.hProcess);
        UniqueKernelHandle thread(started.hThread);
        if (Text(c.mode) == L"extract 0") {
            ASSERT_EQ(WaitForSingleObject(extracting.get(), 60'000), WAIT_OBJECT_0);
            TerminateProcess(process.get(), 9);
        }
        ASSERT_EQ(WaitForSingleObject(process.get(), 120'000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        EXPECT_EQ(code, 9u) << "the installer was to be killed, not to end";
        EXPECT_TRUE(PathExists(JournalPath(game))) << "the kill should leave a journal";

        EXPECT_EQ(Recover(game), c.recovery);
        const FolderSnapshot after = TakeSnapshot(game);
        if (c.recovery == Recovery::RolledBack) {
            EXPECT_EQ(DescribeDifferences(before, after), "");
        } else {
            EXPECT_EQ(ListFolder(game), (std::vector<Text>{L"data", L"data.xp3", L"patch.xp3", L"tovela.exe",
                                                           L"tovela_chs.exe", L"zzz.dat", L"~tvc~originals",
                                                           L"~tvc~record", L"汉化说明.txt"}));
            EXPECT_EQ(ReadTestFile(game + L"\\tovela_chs.exe"), kLauncherBytes);
            EXPECT_EQ(ListFolder(game + L"\\data\\scenario").size(), 62u);
        }
        EXPECT_EQ(Recover(game), Recovery::NothingToDo) << "nothing is left for a third run";
    }
}

}  // namespace
