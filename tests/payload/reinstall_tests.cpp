// An install over an earlier one writes only what changed: a file the record lists as the
// patch's and whose bytes on the disk are the new member's is left as it is; what the
// new archive no longer has goes, its kept original back. On the disk in memory, with
// every step killed in turn.
#include <gtest/gtest.h>

#include <set>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"
#include "payload/install/install_record.h"
#include "tests/payload/memory_game.h"
#include "tests/payload/recording.h"

namespace {

using Op = MemoryDisk::Op;

// The game's own paths (relative) that an install put something at by a rename: the
// members it wrote, the originals it put back. The launcher, written every time, apart.
struct WatchedInstall {
    InstallRun run;
    std::set<Text> putInPlace;
    std::vector<Text> keptChanged;
};

WatchedInstall InstallWatched(MemoryGame& fixture) {
    WatchedInstall watched;
    fixture.disk.refuse = [&](const MemoryDisk::Call& call) {
        if (call.op == Op::Rename && call.to.find(L"~tvc~") == Text::npos && !call.to.ends_with(L"tovela_chs.exe"))
            watched.putInPlace.insert(RelativeTo(fixture.game, call.to));
        return DiskError::None;
    };
    GameFolderWork work(fixture.game, fixture.disk, fixture.disk);
    watched.run.opened = work.Open();
    RecordingSink sink;
    const auto bytes = reinterpret_cast<const unsigned char*>(kLauncherBytes.data());
    const Text launcher = work.InFolder(L"tovela_chs.exe");
    Problem& problem = watched.run.problem;
    problem = watched.run.opened;
    if (!problem) problem = work.BeginInstall();
    if (!problem) problem = work.Extract(sink, fixture.archive);
    watched.run.events = sink.events;
    if (!problem) problem = work.StageFile(launcher, {bytes, kLauncherBytes.size()});
    if (!problem) problem = work.Commit({{launcher, kLauncherBytes.size()}});
    watched.run.committed = !problem;
    if (watched.run.committed) watched.keptChanged = work.KeptChanged();
    if (problem && !watched.run.opened) static_cast<void>(work.Rollback());
    fixture.disk.refuse = nullptr;
    return watched;
}

const RecordedFile* RecordedAt(const MemoryGame& fixture, const Text& relative, std::optional<InstallRecord>& holder) {
    const MemoryDisk::Entry* file = fixture.disk.Find(RecordPath(fixture.game));
    holder = file ? ParseRecord(file->bytes) : std::nullopt;
    return holder ? holder->FindFile(relative) : nullptr;
}

// Every file member's bytes are at its path.
std::string NotAsTheArchiveSays(const MemoryGame& fixture, const std::vector<ZipEntry>& members) {
    std::string lines;
    for (const ZipEntry& member : members) {
        Text name = FromUtf8(member.name);
        for (wchar_t& c : name)
            if (c == L'/') c = L'\\';
        const MemoryDisk::Entry* entry = fixture.disk.Find(fixture.game + L"\\" + WithoutTrailingSeparators(name));
        if (!entry || entry->folder != member.name.ends_with('/') || (!entry->folder && entry->bytes != member.data))
            lines += member.name + "\n";
    }
    return lines;
}

Tree WithoutFolderTimes(Tree tree) {
    for (auto& [path, entry] : tree)
        if (entry.folder) entry.lastWrite = 0;
    return tree;
}

// The skip decision, case by case, over an install of the same archive: what the disk
// holds decides, by size and bytes, never by time; what the player made stays theirs.
TEST(Reinstall, TheBytesOnTheDiskDecideWhatIsWrittenAgain) {
    const Text second = L"data\\scenario\\second.ks";
    const Text first = L"data\\scenario\\first.ks";
    const struct {
        const char* name;
        std::function<void(MemoryGame&)> meanwhile;  // after the first install
        std::set<Text> written;                      // what the second one puts in place
        Cause cause;                                 // what stops it, if anything
        bool playerFileStays;
    } cases[] = {
        {"untouched", [](MemoryGame&) {}, {}, Cause::None, false},
        {"the same size and time, other bytes (a game's updater)",
         [&](MemoryGame& f) {
             const MemoryDisk::Entry was = *f.disk.Find(f.game + L"\\" + second);
             f.disk.AddFile(f.game + L"\\" + second, std::string(was.bytes.size(), 'u'), 0, was.lastWrite);
         },
         {second}, Cause::None, false},
        {"the same bytes, another time",
         [&](MemoryGame& f) { f.disk.SetLastWrite(f.game + L"\\" + second, MemoryDisk::kOldTime + 123'450'000); },
         {}, Cause::None, false},
        {"a member the player changed",
         [&](MemoryGame& f) { f.disk.AddFile(f.game + L"\\" + first, "the player's own words"); },
         {first}, Cause::None, false},
        {"a member deleted",
         [&](MemoryGame& f) { f.disk.RemoveNow(f.game + L"\\zzz.dat"); },
         {L"zzz.dat"}, Cause::None, false},
        {"a folder where the patch's file was",
         [&](MemoryGame& f) {
             f.disk.RemoveNow(f.game + L"\\zzz.dat");
             f.disk.AddFolder(f.game + L"\\zzz.dat");
         },
         {}, Cause::FolderInTheWay, false},
        {"a file where the patch's folder was",
         [&](MemoryGame& f) {
             for (const wchar_t* name : {L"\\first.ks", L"\\second.ks", L""})
                 f.disk.RemoveNow(f.game + L"\\data\\scenario" + name);
             f.disk.AddFile(f.game + L"\\data\\scenario", "a file");
         },
         {}, Cause::FileInTheWay, false},
        {"a member twice, in another letter case, both as the disk has it",
         [&](MemoryGame& f) {
             std::vector<ZipEntry> twice = PatchMembers();
             twice.push_back(FileEntry("ZZZ.DAT", "last"));
             f.WriteArchive(twice);
         },
         {}, Cause::SameFileTwice, false},
        {"a folder of the patch's the player added to, one member in it changed",
         [&](MemoryGame& f) {
             f.disk.AddFile(f.game + L"\\data\\scenario\\mine.txt", "the player's");
             f.disk.AddFile(f.game + L"\\" + first, "changed");
         },
         {first}, Cause::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryGame fixture;
        const Tree original = fixture.GameTree();
        const WatchedInstall firstRun = InstallWatched(fixture);
        ASSERT_TRUE(firstRun.run.committed);
        c.meanwhile(fixture);
        const Tree before = fixture.GameTree();
        const WatchedInstall again = InstallWatched(fixture);
        EXPECT_EQ(again.run.problem.cause, c.cause);
        if (c.cause != Cause::None) {
            EXPECT_EQ(Differences(before, fixture.GameTree()), "") << "stopped, as today, with nothing changed";
            continue;
        }
        EXPECT_EQ(again.putInPlace, c.written);
        EXPECT_EQ(again.run.events, firstRun.run.events) << "the bar moves through what is left as well";
        EXPECT_EQ(NotAsTheArchiveSays(fixture, PatchMembers()), "");
        // The record holds each file as it is on the disk, its time too.
        std::optional<InstallRecord> record;
        const RecordedFile* recorded = RecordedAt(fixture, second, record);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->lastWrite, fixture.disk.Find(fixture.game + L"\\" + second)->lastWrite);
        const Text mine = fixture.game + L"\\data\\scenario\\mine.txt";
        EXPECT_EQ(fixture.disk.Find(mine) != nullptr, c.playerFileStays);

        // And the uninstall gives the game back as it was, the player's file beside.
        ASSERT_EQ(UninstallOnce(fixture.disk, fixture.game).problem, Problem{});
        if (c.playerFileStays) {
            Tree expected = original;
            expected[L"data\\scenario"] = *fixture.disk.Find(fixture.game + L"\\data\\scenario");
            expected[L"data\\scenario\\mine.txt"] = *fixture.disk.Find(mine);
            EXPECT_EQ(Differences(WithoutFolderTimes(expected), WithoutFolderTimes(fixture.GameTree())), "");
        } else {
            EXPECT_EQ(Differences(original, fixture.GameTree()), "");
        }
    }
}

// A game file that equals a member, but that no install made, is kept aside once and
// written as ever: the uninstall gives it back.
TEST(Reinstall, AGameFileEqualToAMemberButNotRecordedIsKeptAsBefore) {
    MemoryGame fixture;
    const Tree original = fixture.GameTree();
    ASSERT_TRUE(InstallWatched(fixture).run.committed);
    std::vector<ZipEntry> more = PatchMembers();
    more.push_back(FileEntry("notes.txt", "the same words"));
    fixture.disk.AddFile(fixture.game + L"\\notes.txt", "the same words");
    Tree withNotes = fixture.GameTree();
    fixture.WriteArchive(more);
    const WatchedInstall again = InstallWatched(fixture);
    ASSERT_TRUE(again.run.committed);
    EXPECT_EQ(again.putInPlace, std::set<Text>{L"notes.txt"});
    std::optional<InstallRecord> record;
    const RecordedFile* notes = RecordedAt(fixture, L"notes.txt", record);
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->kept.has_value());
    ASSERT_EQ(UninstallOnce(fixture.disk, fixture.game).problem, Problem{});
    Tree expected = original;
    expected[L"notes.txt"] = withNotes.at(L"notes.txt");
    EXPECT_EQ(Differences(WithoutFolderTimes(expected), WithoutFolderTimes(fixture.GameTree())), "");
}

// The members of an older patch and a newer one: one changed, one the same, one gone
// that replaced a game file, one gone the installs made, a folder gone with all in it,
// one new.
std::vector<ZipEntry> Version1() {
    std::vector<ZipEntry> members = PatchMembers();
    members.push_back(FileEntry("data.xp3", "data of 1.0"));
    members.push_back(FileEntry("old only.txt", "gone in 1.1"));
    members.push_back(FileEntry("changed by the player.txt", "gone in 1.1 too"));
    members.push_back(FolderEntry("extras/"));
    members.push_back(FileEntry("extras/art.png", NoiseBytes(9'000, 5)));
    return members;
}
std::vector<ZipEntry> Version11() {
    std::vector<ZipEntry> members = PatchMembers();
    members[0] = FileEntry("patch.xp3", "the patch of 1.1");
    members.push_back(FileEntry("fonts/new.ttf", "font"));
    return members;
}

TEST(Reinstall, AnUpgradeWritesWhatChangedAndTakesAwayWhatIsGone) {
    MemoryGame fixture(Version1());
    const Tree original = fixture.GameTree();
    ASSERT_TRUE(InstallWatched(fixture).run.committed);
    const Text changed = fixture.game + L"\\changed by the player.txt";
    fixture.disk.AddFile(changed, "the player's now");
    fixture.WriteArchive(Version11());
    const WatchedInstall upgrade = InstallWatched(fixture);
    ASSERT_TRUE(upgrade.run.committed) << static_cast<int>(upgrade.run.problem.cause);
    // The changed and new members, and the original of a member gone.
    EXPECT_EQ(upgrade.putInPlace, (std::set<Text>{L"patch.xp3", L"fonts", L"data.xp3"}));
    EXPECT_EQ(NotAsTheArchiveSays(fixture, Version11()), "");
    EXPECT_EQ(fixture.disk.Find(fixture.game + L"\\data.xp3")->bytes, "original data");
    EXPECT_FALSE(fixture.disk.Find(fixture.game + L"\\old only.txt"));
    EXPECT_FALSE(fixture.disk.Find(fixture.game + L"\\extras")) << "a folder gone with all in it goes";
    EXPECT_EQ(upgrade.keptChanged, std::vector<Text>{changed});
    EXPECT_EQ(fixture.disk.Find(changed)->bytes, "the player's now");

    // The same again now leaves everything.
    const WatchedInstall again = InstallWatched(fixture);
    ASSERT_TRUE(again.run.committed);
    EXPECT_EQ(again.putInPlace, std::set<Text>{});
    EXPECT_EQ(again.keptChanged, std::vector<Text>{changed}) << "named again: still the player's";

    UninstallRun uninstall = UninstallOnce(fixture.disk, fixture.game);
    ASSERT_EQ(uninstall.problem, Problem{});
    EXPECT_EQ(uninstall.kept.keptChanged, std::vector<Text>{changed});
    Tree expected = original;
    expected[L"changed by the player.txt"] = *fixture.disk.Find(changed);
    EXPECT_EQ(Differences(WithoutFolderTimes(expected), WithoutFolderTimes(fixture.GameTree())), "");
}

// The process ended after each step of an upgrade over a repaired install: the next run
// leaves the folder as before it or as it finished it, and the uninstall after either
// gives the game back.
TEST(Reinstall, AnUpgradeKilledAtAnyStepIsFinishedOrUndoneByTheNextRun) {
    const auto prepare = [](MemoryGame& fixture) {
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        fixture.disk.AddFile(fixture.game + L"\\data\\scenario\\second.ks", "overwritten");
        fixture.disk.RemoveNow(fixture.game + L"\\zzz.dat");
        fixture.WriteArchive(Version11());
    };
    std::size_t steps = 0;
    Tree upgraded;
    {
        MemoryGame fixture(Version1());
        prepare(fixture);
        const std::size_t from = fixture.disk.Steps();
        ASSERT_TRUE(InstallOnce(fixture.disk, fixture.game, fixture.archive).committed);
        steps = fixture.disk.Steps() - from;
        upgraded = fixture.GameTree();
        for (auto& [path, entry] : upgraded) entry.lastWrite = 0;
    }
    ASSERT_GT(steps, 10u);
    int undone = 0, finished = 0;
    for (std::size_t kill = 0; kill < steps; ++kill) {
        SCOPED_TRACE(testing::Message() << "killed after " << kill << " of " << steps << " steps");
        MemoryGame fixture(Version1());
        const Tree original = fixture.GameTree();
        prepare(fixture);
        const Tree before = fixture.GameTree();
        fixture.disk.KillAfter(kill);
        static_cast<void>(InstallOnce(fixture.disk, fixture.game, fixture.archive));
        ASSERT_TRUE(fixture.disk.Killed());
        fixture.disk.Restart();
        EXPECT_EQ(OpenAgain(fixture.disk, fixture.game), Problem{});
        Tree after = fixture.GameTree();
        Tree expected = before;
        if (kill < 3) expected[L""].lastWrite = after[L""].lastWrite;
        const bool asBefore = Differences(expected, after).empty();
        if (asBefore) {
            ++undone;
        } else {
            for (auto& [path, entry] : after) entry.lastWrite = 0;
            EXPECT_EQ(Differences(upgraded, after), "") << "neither as before nor upgraded";
            ++finished;
        }
        EXPECT_FALSE(fixture.disk.Find(JournalPath(fixture.game)));
        EXPECT_FALSE(fixture.disk.Find(StagingFolderPath(fixture.game)));
        // Upgraded, the record describes the folder as it is: the uninstall gives the game
        // back. (Undone, the file the updater overwrote is the player's, and stays.)
        if (!asBefore) {
            ASSERT_EQ(UninstallOnce(fixture.disk, fixture.game).problem, Problem{});
            EXPECT_EQ(Differences(original, fixture.GameTree()), "");
        }
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);
}

}  // namespace
