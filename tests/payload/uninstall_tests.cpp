// The install record and the uninstall that gives the game folder back, on the real disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "payload/extract/win32_file_system.h"
#include "payload/install/install_record.h"
#include "payload/install/journal.h"
#include "payload/install/recovery.h"
#include "payload/install/game_folder_work.h"
#include "platform/handles.h"
#include "tests/payload/extract_support.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/forwarding_disk.h"
#include "tests/payload/rollback_support.h"
#include "tests/support/test_data.h"

namespace {
// Goes to Uninstall as the text for an original that cannot have its own name back. The tests
// expect it before the extension: an original of readme.txt ends up as "readme (original).txt".
const Text kMark = L" (original)";

// A fatal assert in a helper leaves the helper alone, not the test that called it. After an
// install that did not commit the test is marked failed but runs on, unless the call is wrapped in
// ASSERT_NO_FATAL_FAILURE.
void Install(const Text& archive, const Text& game) {
    const StagedRun run = InstallStaged(archive, game);
    ASSERT_TRUE(run.committed);
}

// What one uninstall did: what stopped it, and what it kept for the player.
struct UninstallOutcome {
    // An empty Problem means that nothing stopped the uninstall; the tests compare with Problem{}
    // for that.
    Problem problem;
    UninstallKept kept;
    // Stays false when the folder could not be opened, so false alone does not prove that the
    // folder has no record: look at problem as well.
    bool recorded = false;
};

// Through the folder's owner, as the uninstall action does.
UninstallOutcome UninstallWith(const Text& game, StagingDisk& disk) {
    UninstallOutcome outcome;
    Win32FileSystem files;
    GameFolderWork work(game, files, disk);
    outcome.problem = work.Open();
    // Nothing has been asked of the record yet here, so the outcome carries the problem from Open
    // and otherwise its starting values.
    if (outcome.problem) return outcome;
    // Asked before the uninstall, because one that succeeds deletes the record.
    outcome.recorded = work.Recorded();
    // The two paths are what goes when the folder has no record. With a record, the other files
    // the patch installed go too, and the originals it keeps come back.
    outcome.problem = work.Uninstall({work.InFolder(L"patch.xp3"), work.InFolder(L"tovela_chs.exe")}, kMark, outcome.kept);
    return outcome;
}

UninstallOutcome Uninstall(const Text& game) {
    UninstallOutcome outcome = UninstallWith(game, RetryingRealDisk());
    // An EXPECT, since gtest's fatal asserts cannot be used in a function that returns a value.
    // The caller gets the outcome even when the record was missing.
    EXPECT_TRUE(outcome.recorded) << "the install should have left its record";
    return outcome;
}

TEST(Uninstall, GivesTheFolderBackAsItWasBeforeTheFirstInstall) {
    struct Case {
        const char* name;
        std::vector<std::vector<ZipEntry>> installs;
    } cases[] = {
        {"one install", {PatchMembers()}},
        {"two installs in a row", {PatchMembers(), PatchMembers()}},
        {"an older patch, then a newer one", {OlderPatchMembers(), NewerPatchMembers()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameAndTwin twin(L"uninstall");
        const TempFolder& work = twin.work;
        const Text& game = twin.game;
        // Taken before the first of the installs. After two of them the uninstall must go back
        // past both: if the second had kept the first one's files as originals, they would come
        // back here and show as differences.
        const FolderSnapshot before = TakeSnapshot(game);
        for (std::size_t i = 0; i < c.installs.size(); ++i)
            Install(WriteArchive(work, c.installs[i], i == 0 ? L"first.bin" : L"second.bin"), game);
        // Install cannot stop this test when it fails, so the record is checked for here before
        // the uninstall is judged.
        ASSERT_TRUE(PathExists(RecordPath(game)));

        const UninstallOutcome outcome = Uninstall(game);
        EXPECT_EQ(outcome.problem, Problem{});
        EXPECT_TRUE(outcome.kept.keptChanged.empty());
        EXPECT_EQ(ChangedSince(before, game), "");
        // An uninstall that ended well leaves no journal behind that the next run would act on.
        EXPECT_EQ(Recover(game), Recovery::NothingToDo);
    }
}

// Covers the kinds of file a player can leave: new ones in a folder of their own, a new one inside
// a folder the patch made, edited patch files with and without an original behind them, and one
// changed without a trace in size or time.
TEST(Uninstall, KeepsWhatThePlayerMadeOrChanged) {
    const GameAndTwin twin(L"uninstall");
    const Text& game = twin.game;
    Install(twin.archive, game);
    CreateDirectoryW((game + L"\\save").c_str(), nullptr);
    WriteTestFile(game + L"\\save\\slot1.sav", "a save");
    WriteTestFile(game + L"\\data\\scenario\\notes.txt", "the player's own notes");
    WriteTestFile(game + L"\\汉化说明.txt", "edited by the player");
    WriteTestFile(game + L"\\data\\readme.txt", "the translated read me, edited");
    // Same size and time as installed, other bytes: only the CRC tells.
    const Text second = game + L"\\data\\scenario\\second.ks";
    // Read before the file is written, because writing gives it a new last-write time. The old
    // time is put back afterwards, and the new content has as many bytes as the old, so neither
    // size nor time gives the change away.
    const DiskTimes times = TimesOf(second);
    WriteTestFile(second, std::string(ReadTestFile(second).size(), 'x'));
    SetOldTimes(second, times.write);
    // The patch archive goes whatever the player did to it.
    WriteTestFile(game + L"\\patch.xp3", "changed patch");

    const UninstallOutcome outcome = Uninstall(game);
    EXPECT_EQ(outcome.problem, Problem{});
    EXPECT_EQ(ReadTestFile(game + L"\\save\\slot1.sav"), "a save");
    EXPECT_EQ(ReadTestFile(game + L"\\data\\scenario\\notes.txt"), "the player's own notes");
    EXPECT_EQ(ReadTestFile(game + L"\\汉化说明.txt"), "edited by the player");
    EXPECT_EQ(ReadTestFile(game + L"\\data\\readme.txt"), "the translated read me, edited");
    // The edited readme.txt holds on to its name, so the game's own read me is put beside it under
    // the marked name instead of overwriting the player's text.
    EXPECT_EQ(ReadTestFile(game + L"\\data\\readme (original).txt"), "read me");
    // The changed archive is gone and the one the game had before the install is back under its
    // name.
    EXPECT_EQ(ReadTestFile(game + L"\\patch.xp3"), "old patch");
    EXPECT_FALSE(PathExists(game + L"\\data\\scenario\\first.ks"));
    EXPECT_FALSE(PathExists(game + L"\\tovela_chs.exe"));
    EXPECT_FALSE(PathExists(game + L"\\zzz.dat"));
    EXPECT_FALSE(PathExists(RecordPath(game)));
    // The originals have left the kept folder, to their own names or to a marked one, so the
    // folder itself goes as well.
    EXPECT_FALSE(PathExists(KeptFolderPath(game)));
    std::vector<Text> kept = outcome.kept.keptChanged;
    // Sorted so that the test does not depend on the order in which the uninstall reports. The
    // expected list is in sorted order too: "readme" comes before "scenario", and the Chinese name
    // after both.
    std::sort(kept.begin(), kept.end());
    // The save and the notes are missing from this list because the patch never installed them,
    // and patch.xp3 because it goes even when changed.
    EXPECT_EQ(kept, (std::vector<Text>{game + L"\\data\\readme.txt", game + L"\\data\\scenario\\second.ks",
                                        game + L"\\汉化说明.txt"}));
    EXPECT_EQ(outcome.kept.originalsBeside, std::vector<Text>{game + L"\\data\\readme (original).txt"});
}

// Every file's last-write time moved by an hour, to even seconds, as a FAT drive shows
// them after a clock change (FAT keeps local times in two-second steps).
void MoveEveryTimeAnHour(const Text& folder) {
    WIN32_FIND_DATAW entry;
    const UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return;
    do {
        const Text name = entry.cFileName;
        // FindFirstFile also lists the folder itself and its parent. Following "." would recurse
        // without end, and ".." would leave the game folder.
        if (name == L"." || name == L"..") continue;
        const Text path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Goes down into the folder but leaves the folder's own time as it is; the times of
            // files alone are moved.
            MoveEveryTimeAnHour(path);
            continue;
        }
        // File times count steps of 100 nanoseconds, so an hour is 3,600 times 10,000,000 and two
        // seconds are 2 times 10,000,000.
        constexpr std::uint64_t kHour = 36'000'000'000ull, kTwoSeconds = 20'000'000;
        // The whole-number division drops what is beyond an even second. A time of 50,000,000 (5
        // s) becomes 36,050,000,000 with the hour, which holds 1802 full steps, and so ends as
        // 36,040,000,000 (3604 s).
        const std::uint64_t moved = (TimesOf(path).write + kHour) / kTwoSeconds * kTwoSeconds;
        SetOldTimes(path, moved);
    } while (FindNextFileW(find.get(), &entry));
}

// Content decides on a FAT drive after a clock change: the patch's files go and the
// originals come back, none kept as changed.
TEST(Uninstall, EveryTimeMovedAnHourStillGivesTheFolderBack) {
    const GameAndTwin twin(L"uninstall");
    const Text& game = twin.game;
    Install(twin.archive, game);
    // Runs after the install, so the times on the disk no longer match those in the record, while
    // sizes and bytes still do.
    MoveEveryTimeAnHour(game);
    const UninstallOutcome outcome = Uninstall(game);
    EXPECT_EQ(outcome.problem, Problem{});
    EXPECT_EQ(outcome.kept.keptChanged, std::vector<Text>{});
    EXPECT_EQ(outcome.kept.originalsBeside, std::vector<Text>{});
    // Single files are checked here instead of a whole snapshot, because the game's own files have
    // had their times moved as well and would show as changed.
    EXPECT_EQ(ReadTestFile(game + L"\\data\\readme.txt"), "read me");
    EXPECT_EQ(ReadTestFile(game + L"\\patch.xp3"), "old patch");
    EXPECT_FALSE(PathExists(game + L"\\data\\scenario"));
    EXPECT_FALSE(PathExists(game + L"\\tovela_chs.exe"));
    EXPECT_FALSE(PathExists(RecordPath(game)));
}

UniqueFile HoldOpen(const Text& path) {
    // Sharing for reading lets the uninstall still open and read the file. Sharing for deletion is
    // not given, so Windows refuses to rename or delete it while this handle is open.
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(Uninstall, AFileInUseStopsItWithNothingChangedAndIsNamed) {
    // One file from a folder the patch made, the launcher, and one that took the place of an
    // original: wherever the held file stands among the steps, the files before it must not have
    // moved.
    for (const wchar_t* held : {L"data\\scenario\\first.ks", L"tovela_chs.exe", L"data\\readme.txt"}) {
        SCOPED_TRACE(ToUtf8(held));
        const GameAndTwin twin(L"uninstall");
        const Text& game = twin.game;
        Install(twin.archive, game);
        const FolderSnapshot installed = TakeSnapshot(game);
        UniqueFile holder = HoldOpen(game + L"\\" + held);
        // Without a valid handle nothing would be in use, and the uninstall would rightly succeed.
        ASSERT_TRUE(holder.valid());

        const UninstallOutcome outcome = Uninstall(game);
        holder.reset();
        EXPECT_EQ(outcome.problem, (Problem{Cause::FileInUse, game + L"\\" + held}));
        EXPECT_EQ(ChangedSince(installed, game), "");
    }
}

// A rename that fails midway (the file came into use after the check): all is undone.
class FailingRename final : public ForwardingDisk {
public:
    // Counts from 1, so FailingRename(1) refuses the very first rename.
    explicit FailingRename(int n) : failAt_(n) {}
    DiskError Rename(const Text& from, const Text& to) override {
        // With failAt_ 2 the first call reaches the disk, the second returns InUse without moving
        // anything, and the third reaches the disk again. That a single call fails matters: the
        // renames that undo the work come through here too and have to succeed.
        return ++renames_ == failAt_ ? DiskError::InUse : real_.Rename(from, to);
    }

private:
    int failAt_;
    int renames_ = 0;
};

TEST(Uninstall, ARenameThatFailsMidwayIsUndone) {
    // An uninstall of this install makes ten renames, so these are the first, with nothing moved
    // yet, the second, one in the middle and the last, with the most to undo.
    for (const int failAt : {1, 2, 6, 10}) {
        SCOPED_TRACE(failAt);
        const GameAndTwin twin(L"uninstall");
        const Text& game = twin.game;
        Install(twin.archive, game);
        const FolderSnapshot installed = TakeSnapshot(game);
        FailingRename disk(failAt);
        const UninstallOutcome outcome = UninstallWith(game, disk);
        ASSERT_TRUE(outcome.recorded);
        EXPECT_EQ(outcome.problem.cause, Cause::FileInUse);
        // Which file is named depends on the number of the rename, so the test asks just that one
        // is named.
        EXPECT_FALSE(outcome.problem.path.empty());
        EXPECT_EQ(ChangedSince(installed, game), "");
    }
}

TEST(Uninstall, AFolderWithoutARecordHasNone) {
    const GameAndTwin twin(L"uninstall");
    const Text& game = twin.game;
    WriteTestFile(game + L"\\tovela_chs.exe", kLauncherBytes);
    WriteTestFile(RecordPath(game), "tovela-chs-record 1\nF 1 2 3 data.xp3\n");  // cut short
    // A damaged record is no record: without one, only the files given go; read-only
    // ones too, all or nothing.
    SetFileAttributesW((game + L"\\tovela_chs.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    const UninstallOutcome outcome = UninstallWith(game, RetryingRealDisk());
    EXPECT_FALSE(outcome.recorded);
    EXPECT_EQ(outcome.problem, Problem{});
    // This is the game's own patch.xp3. Without a record nothing tells it from the patch's, so it
    // goes as one of the two files given.
    EXPECT_FALSE(PathExists(game + L"\\patch.xp3"));
    EXPECT_FALSE(PathExists(game + L"\\tovela_chs.exe"));
    // The damaged record names data.xp3, yet the file stays: no line of a record that cannot be
    // read whole is acted on.
    EXPECT_TRUE(PathExists(game + L"\\data.xp3"));
    EXPECT_TRUE(PathExists(RecordPath(game))) << "what this build cannot read, it leaves alone";
}

// A folder that takes no new file: the journal cannot be made, and nothing changes.
class NoJournal final : public ForwardingDisk {
public:
    // Null is how a disk says that the journal could not be made. The other calls go on to the
    // real disk, so whatever moved without a journal would show in the snapshot.
    std::unique_ptr<JournalFile> CreateJournal(const Text&) override { return nullptr; }
};

TEST(Uninstall, AJournalThatCannotBeMadeChangesNothingAndNamesTheFileWithoutARecord) {
    const GameAndTwin twin(L"uninstall");
    const Text& game = twin.game;
    WriteTestFile(game + L"\\tovela_chs.exe", kLauncherBytes);
    const FolderSnapshot before = TakeSnapshot(game);
    NoJournal disk;
    const UninstallOutcome outcome = UninstallWith(game, disk);
    ASSERT_FALSE(outcome.recorded);
    // No single file caused this failure, so the first of the files given stands for it.
    EXPECT_EQ(outcome.problem, (Problem{Cause::AccessDenied, game + L"\\patch.xp3"})) << "the player is told which file stayed";
    EXPECT_EQ(ChangedSince(before, game), "");
}

TEST(InstallRecord, AFailedInstallLeavesTheRecordAndTheKeptOriginalsAsTheyWere) {
    const GameAndTwin twin(L"uninstall");
    const TempFolder& work = twin.work;
    const Text& game = twin.game;
    Install(WriteArchive(work, OlderPatchMembers(), L"first.bin"), game);
    // Holds the first install's record and kept originals along with its files, so the comparison
    // at the end covers them too.
    const FolderSnapshot installed = TakeSnapshot(game);
    std::vector<ZipEntry> damaged = NewerPatchMembers();
    // The last member gets a checksum that its bytes do not match, so the archive is well formed
    // but the install has to fail on its content.
    damaged.back().crc = 0x12345678;
    const StagedRun run = InstallStaged(WriteArchive(work, damaged, L"second.bin"), game);
    EXPECT_FALSE(run.committed);
    EXPECT_TRUE(run.restored);
    EXPECT_EQ(ChangedSince(installed, game), "");
}

// Runs the victim and checks that it was killed, leaving a journal.
void RunKilled(const Text& mode, const Text& archive, const Text& game) {
    // The exit code tells a kill at the chosen point from a run that got to its end. If a mode
    // names a step that is not reached, the victim is not killed, and this shows it.
    EXPECT_EQ(RunVictim(mode, archive, game), 9u) << "it was to be killed, not to end";
    EXPECT_TRUE(PathExists(JournalPath(game))) << "the kill should leave a journal";
}

// The numbers (from 1) of the renames that move a folder replaced whole aside, as a
// second install over the first does them on a twin.
std::vector<int> RenamesAsideOfReplacedFolders(const TempFolder& work) {
    class Recording final : public ForwardingDisk {
    public:
        DiskError Rename(const Text& from, const Text& to) override {
            // Counted before the call, so the first rename has number 1, as in the victim's modes.
            ++renames;
            // Looks for "\e" from the stage folder's name onward, which is where a replaced folder
            // is moved to. If the stage folder is not in the path, the inner find gives npos and
            // the outer search, starting there, finds nothing.
            if (to.find(L"\\e", to.find(L"~tvc~stage")) != Text::npos) aside.push_back(renames);
            return real_.Rename(from, to);
        }
        int renames = 0;
        std::vector<int> aside;
    } recording;
    const Text twin = work / L"twin";
    MakeGame(twin);
    Install(WriteArchive(work, OlderPatchMembers(), L"first.bin"), twin);
    // The first install ran on the ordinary disk, so the count starts with the second. That is the
    // one the victim repeats, and the numbers found here fit it because the game and archives are
    // the same.
    EXPECT_TRUE(InstallStaged(WriteArchive(work, NewerPatchMembers(), L"second.bin"), twin, recording).committed);
    return recording.aside;
}

TEST(InstallRecord, ASecondInstallKilledInItsCommitLeavesTheFirstAsItWas) {
    std::vector<Text> modes = {L"rename 2", L"rename 7", L"note 0"};
    {
        // movie, which the first made and whose film the second changes, goes whole (the
        // files of data\scenario are the same in both, and stay as they are): killed once
        // it is aside, and once its replacement is in place.
        TempFolder work(L"uninstall");
        const std::vector<int> aside = RenamesAsideOfReplacedFolders(work);
        // The modes below are meant for movie alone. Were another folder replaced whole, or none,
        // they would kill at other points than intended.
        ASSERT_EQ(aside.size(), 1u);
        for (const int rename : aside) {
            // A victim is killed before the rename its mode names. If movie goes aside in rename
            // 5, "rename 6" stops with it aside and "rename 7" with the new one already in its
            // place.
            modes.push_back(L"rename " + std::to_wstring(rename + 1));
            modes.push_back(L"rename " + std::to_wstring(rename + 2));
        }
    }
    for (const Text& mode : modes) {
        SCOPED_TRACE(ToUtf8(mode));
        const GameAndTwin twin(L"uninstall");
        const TempFolder& work = twin.work;
        const Text& game = twin.game;
        Install(WriteArchive(work, OlderPatchMembers(), L"first.bin"), game);
        const FolderSnapshot installed = TakeSnapshot(game);
        ASSERT_NO_FATAL_FAILURE(RunKilled(mode, WriteArchive(work, NewerPatchMembers(), L"second.bin"), game));
        EXPECT_EQ(Recover(game), Recovery::RolledBack);
        // The first install is what must come back, with its record and kept originals, not the
        // game as it was before any patch.
        EXPECT_EQ(ChangedSince(installed, game), "");
    }
}

// The real disk, with each file's last-write time taken as another file system would
// take it: as given, to two seconds as FAT keeps it, or not at all.
class TimesAsTaken final : public FileSystem {
public:
    enum class Way { AsGiven, ToTwoSeconds, Refused };
    explicit TimesAsTaken(Way way) : way_(way) {}

    bool Exists(const Text& path) override { return real_.Exists(path); }
    bool CreateFolder(const Text& path) override { return real_.CreateFolder(path); }
    bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        return real_.SetAttributes(path, attributes);
    }
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override {
        auto file = real_.CreateOutput(path, attributes);
        // A failed creation is passed on as null; an Output around nothing would fail at its first
        // write.
        return file ? std::make_unique<Output>(std::move(file), way_) : nullptr;
    }
    bool FullPath(const Text& path, Text& full) override { return real_.FullPath(path, full); }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override { return real_.OpenArchive(path); }
    // Asks the real disk, so a time refused by Output leaves no error here.
    DiskError FirstError() const override { return real_.FirstError(); }

private:
    class Output final : public OutputFile {
    public:
        Output(std::unique_ptr<OutputFile> inner, Way way) : inner_(std::move(inner)), way_(way) {}
        bool Write(const void* data, std::size_t size) override { return inner_->Write(data, size); }
        bool IsDiskFile() override { return inner_->IsDiskFile(); }
        bool SetTimes(const FileTimes& times) override {
            // Says no without asking the real file, which keeps the time it got from being
            // written.
            if (way_ == Way::Refused) return false;
            FileTimes taken = times;
            // Takes off what is beyond an even second: 50,000,000 (5 s) leaves a rest of
            // 10,000,000 and becomes 40,000,000 (4 s). A file without a last-write time is left
            // alone.
            if (way_ == Way::ToTwoSeconds && taken.lastWrite) *taken.lastWrite -= *taken.lastWrite % 20'000'000;
            return inner_->SetTimes(taken);
        }
        bool ClearAttributes() override { return inner_->ClearAttributes(); }

    private:
        std::unique_ptr<OutputFile> inner_;
        Way way_;
    };
    Win32FileSystem real_;
    Way way_;
};

// Whatever time a file ends up with, the record holds what the disk says of it, or the
// uninstall would take the patch's own file for one the player changed.
TEST(InstallRecord, HoldsEachFileAsTheDiskHasItWhateverTimeItTook) {
    const struct {
        const char* name;
        TimesAsTaken::Way way;
    } ways[] = {
        {"times taken as given", TimesAsTaken::Way::AsGiven},
        {"times kept to two seconds", TimesAsTaken::Way::ToTwoSeconds},
        {"times refused", TimesAsTaken::Way::Refused},
    };
    auto timed = [](const char* name, std::string extra) {
        ZipEntry entry = FileEntry(name, name);
        // A zip holds extra fields in both the local header and the central directory. Both get
        // the same block, so the test does not depend on which one is read.
        entry.localExtra = entry.centralExtra = std::move(extra);
        return entry;
    };
    std::vector<ZipEntry> members = PatchMembers();
    members.push_back(FileEntry("dos time.txt", "an even second of the DOS fields"));
    // The odd second is the one that keeping to two seconds changes on disk; the even one beside
    // it comes through unchanged.
    members.push_back(timed("odd second.txt", UtBlock(1, {1'589'716'801})));
    members.push_back(timed("even second.txt", UtBlock(1, {1'589'716'802})));
    members.push_back(FileEntry("no time.txt", "an impossible DOS date: the time of writing"));
    // Zero would be day 0 of month 0, which is no date.
    members.back().dosDateTime = 0;
    // Names ending in a slash are folders, which the record does not hold among its files.
    const auto fileMembers = std::count_if(members.begin(), members.end(), [](const ZipEntry& e) { return e.name.back() != '/'; });
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const GameAndTwin twin(L"uninstall");
        const TempFolder& work = twin.work;
        const Text& game = twin.game;
        TimesAsTaken files(way.way);
        // Must commit in all three ways: a file system that refuses a time does not make the
        // install fail.
        ASSERT_TRUE(InstallStaged(WriteArchive(work, members, L"database.bin"), game, RetryingRealDisk(), files).committed);
        const auto record = ParseRecord(ReadTestFile(RecordPath(game)));
        ASSERT_TRUE(record);
        ASSERT_EQ(record->files.size(), static_cast<std::size_t>(fileMembers) + 1) << "each member and the launcher";
        for (const auto& [key, file] : record->files) {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            // Compared with what the disk says now, not with the times in the archive, since the
            // uninstall will meet the former.
            ASSERT_TRUE(GetFileAttributesExW((game + L"\\" + file.path).c_str(), GetFileExInfoStandard, &data));
            EXPECT_EQ(file.size, JoinHalves(data.nFileSizeLow, data.nFileSizeHigh)) << ToUtf8(file.path);
            EXPECT_EQ(file.lastWrite, JoinHalves(data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime))
                << ToUtf8(file.path);
        }
        EXPECT_EQ(Uninstall(game).problem, Problem{});
        EXPECT_FALSE(PathExists(game + L"\\odd second.txt")) << "taken for the patch's own, and removed";
    }
}

// A folder that earlier installs made, with nothing else in it, is replaced whole by
// the patch's: what only the older patch had there goes. One holding a file of the
// player's is not: that file stays, as every other way.
TEST(InstallRecord, ANewerPatchReplacesTheFoldersTheOlderMadeButNotWhatThePlayerPutThere) {
    const GameAndTwin twin(L"uninstall");
    const TempFolder& work = twin.work;
    const Text& game = twin.game;
    const FolderSnapshot before = TakeSnapshot(game);
    std::vector<ZipEntry> older = OlderPatchMembers();
    older.push_back(FileEntry("data/scenario/older only.ks", "gone with the older patch"));
    older.push_back(FileEntry("data/scenario/old/deep.ks", "and its folder"));
    Install(WriteArchive(work, older, L"first.bin"), game);
    // Written between the two installs, so movie is no longer made up of the patch's files alone
    // when the newer one arrives, while data\scenario still is.
    WriteTestFile(game + L"\\movie\\my clip.mpg", "the player's");
    Install(WriteArchive(work, NewerPatchMembers(), L"second.bin"), game);

    EXPECT_FALSE(PathExists(game + L"\\data\\scenario\\older only.ks"));
    EXPECT_FALSE(PathExists(game + L"\\data\\scenario\\old"));
    EXPECT_EQ(ReadTestFile(game + L"\\data\\scenario\\second.ks"), "第二章");
    EXPECT_EQ(ReadTestFile(game + L"\\movie\\op.mpg"), "a shorter film");
    EXPECT_EQ(ReadTestFile(game + L"\\movie\\my clip.mpg"), "the player's");
    const auto record = ParseRecord(ReadTestFile(RecordPath(game)));
    ASSERT_TRUE(record);
    // The new record has to forget what went with the old folder, or it would claim files and
    // folders that are no longer there.
    EXPECT_EQ(record->FindFile(L"data\\scenario\\older only.ks"), nullptr);
    EXPECT_FALSE(record->HasFolder(L"data\\scenario\\old"));
    EXPECT_TRUE(record->HasFolder(L"data\\scenario"));

    const UninstallOutcome outcome = Uninstall(game);
    EXPECT_EQ(outcome.problem, Problem{});
    EXPECT_EQ(ReadTestFile(game + L"\\movie\\my clip.mpg"), "the player's");
    // Once the player's own is gone too, the folder is as before the first install.
    DeleteFileW((game + L"\\movie\\my clip.mpg").c_str());
    // Windows removes a folder only when it is empty. A patch file left in movie would keep it
    // there, and the last comparison would show it.
    RemoveDirectoryW((game + L"\\movie").c_str());
    // Deleting movie gave the game folder itself a new last-write time, which has to be set back
    // before the comparison.
    SetOldTimes(game);
    EXPECT_EQ(ChangedSince(before, game), "");
}

TEST(Uninstall, KilledMidwayItIsUndoneOrFinishedByTheNextRun) {
    struct Case {
        const char* name;
        // "unrename N" kills before rename N, "unnote 0" after the last rename but before the
        // journal says they are all done, and "unnoted 0" right after it says so. That note is the
        // turning point: before it the next run undoes, after it the next run finishes.
        const wchar_t* mode;
        Recovery recovery;
        bool recorded = true;  // else patched by hand: the patch and the launcher alone go
    } cases[] = {
        {"killed before the first rename", L"unrename 1", Recovery::RolledBack},
        {"killed before the first kept original goes back", L"unrename 2", Recovery::RolledBack},
        {"killed between the renames", L"unrename 6", Recovery::RolledBack},
        {"killed before the last rename", L"unrename 10", Recovery::RolledBack},
        {"killed after the last rename", L"unnote 0", Recovery::RolledBack},
        {"killed after the renames were noted", L"unnoted 0", Recovery::Completed},
        {"no record, killed before the first rename", L"unrename 1", Recovery::RolledBack, false},
        {"no record, killed between the renames", L"unrename 2", Recovery::RolledBack, false},
        {"no record, killed after the last rename", L"unnote 0", Recovery::RolledBack, false},
        {"no record, killed after the renames were noted", L"unnoted 0", Recovery::Completed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameAndTwin twin(L"uninstall");
        const Text& game = twin.game;
        const FolderSnapshot before = TakeSnapshot(game);
        if (c.recorded) {
            Install(twin.archive, game);
        } else {
            // Overwrites the game's own patch.xp3 as a player copying files by hand would, so no
            // original is kept anywhere.
            WriteTestFile(game + L"\\patch.xp3", "translated by hand");
            WriteTestFile(game + L"\\tovela_chs.exe", "MZ launcher");
        }
        const FolderSnapshot installed = TakeSnapshot(game);

        // An uninstall needs no archive, so a dash fills that place.
        ASSERT_NO_FATAL_FAILURE(RunKilled(c.mode, L"-", game));

        EXPECT_EQ(Recover(game), c.recovery);
        FolderSnapshot after = TakeSnapshot(game);
        FolderSnapshot expected = c.recovery == Recovery::RolledBack ? installed : before;
        if (!c.recorded && c.recovery == Recovery::Completed) {
            // The two files gone, the game's own patch.xp3 with them: without a record
            // nothing says it was there before, nor the game folder's time.
            expected = installed;
            // The empty path is the game folder itself. Its time changes when files leave it, so
            // it is taken out of both snapshots.
            for (const wchar_t* gone : {L"", L"patch.xp3", L"tovela_chs.exe"}) expected.erase(gone);
            after.erase(L"");
        }
        EXPECT_EQ(DescribeDifferences(expected, after), "");
        EXPECT_EQ(Recover(game), Recovery::NothingToDo) << "nothing is left for a third run";
    }
}

// Copies a folder of tests/data into `to`, file by file.
void CopyTestDataFolder(const Text& relative, const Text& to) {
    const Text from = Text(TOVELA_TEST_DATA) + L"\\" + relative;
    WIN32_FIND_DATAW entry;
    const UniqueFind search(FindFirstFileW((from + L"\\*").c_str(), &entry));
    ASSERT_TRUE(search.valid()) << ToUtf8(from);
    // FindFirstFile has already filled the first entry, so the loop starts with true. The next
    // entry is fetched in the loop's own step, which a skipped folder reaches too.
    for (bool more = true; more; more = FindNextFileW(search.get(), &entry)) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        WriteTestFile(to + L"\\" + entry.cFileName, ReadTestData(relative + L"\\" + entry.cFileName));
    }
}

TEST(Uninstall, WhatAnEarlierBuildsKilledUninstallLeftIsDeletedByTheNextRun) {
    struct Case {
        const char* name;
        const wchar_t* folder;  // in tests/data/killed_uninstalls
        std::vector<Text> left;
    } cases[] = {
        {"the patch moved aside, the launcher not yet", L"patch_moved", {L"tovela.exe", L"tovela_chs.exe"}},
        {"both moved aside", L"both_moved", {L"tovela.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder work(L"uninstall");
        const Text game = work / L"game";
        ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
        // The wrapper makes a failed assert in the helper stop this test as well; otherwise
        // Recover would run on a folder only partly filled.
        ASSERT_NO_FATAL_FAILURE(CopyTestDataFolder(Text(L"killed_uninstalls\\") + c.folder, game));

        // Completed, not rolled back: what was moved aside is deleted instead of put back. In the
        // first case patch.xp3 therefore stays gone, while the launcher, not yet moved, keeps its
        // place.
        EXPECT_EQ(Recover(game), Recovery::Completed);
        std::vector<Text> names;
        for (const auto& [path, entry] : TakeSnapshot(game))
            if (!path.empty()) names.push_back(path);
        EXPECT_EQ(names, c.left);
        EXPECT_EQ(Recover(game), Recovery::NothingToDo) << "nothing is left for a third run";
    }
}
}  // namespace
