// The walk over a logging file system in memory: the order of what it does around each
// event, with and without the writer thread, and what Wine's disk cannot show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "payload/extract/archive_walk.h"
#include "payload/extract/progress.h"
#include "payload/zip/file_times.h"
#include "payload/zip/member_stream.h"
#include "payload/zip/whole_buffers.h"
#include "payload/extract/memory_file_system.h"
#include "tests/payload/recording.h"
#include "payload/zip/zip_builder.h"

namespace {
// What one walk left behind: result is 1 when the walk finished or was cancelled and 0 when a
// member failed, events holds the percentages the sink received, and log holds the file system's
// operations with those events mixed in.
struct WalkRun {
    std::int32_t result = 0;
    std::vector<std::int32_t> events;
    std::vector<std::string> log;
};

// Puts the archive into the given file system, which the caller has already filled with folders
// and files, and extracts it to the target. cancelAt is the zero-based index of the event at which
// the sink cancels, so 0 cancels at the first event; left empty, the walk runs to its end.
WalkRun Walk(MemoryFileSystem& fs, const std::string& archive, const Text& target, bool overlap,
         std::optional<std::size_t> cancelAt = {}) {
    fs.AddArchive(L"C:\\setup\\database.bin", archive);
    RecordingSink sink;
    sink.cancelAt = cancelAt;
    // Each event is noted in the file system's own log, so file operations and events share one
    // sequence. Without this the tests could not tell whether a file was closed before or after
    // its event.
    sink.onEvent = [&](std::int32_t percent) { fs.Note(std::string("event ").append(std::to_string(percent))); };
    WalkOptions options;
    options.overlapWrites = overlap;
    WalkRun run;
    run.result = static_cast<std::int32_t>(RunExtraction(fs, sink, L"C:\\setup\\database.bin", target, options));
    run.events = sink.events;
    run.log = fs.Log();
    return run;
}

// Gives the index of the first log line equal to the given one, or log.size() when there is none.
// The tests rely on both: equal to log.size() means the step never happened, less than it means it
// did.
std::size_t Position(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), line) - log.begin());
}

// The parameter becomes overlapWrites, so each of these tests must see the same order whether or
// not writes overlap.
class WalkOrder : public testing::TestWithParam<bool> {};

TEST_P(WalkOrder, EachMemberIsClosedBeforeItsEventAndTheNextStartsAfterIt) {
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    const std::string big = NoiseBytes(100000, 5);
    const WalkRun run = Walk(fs,
                         BuildZip({FileEntry("big.bin", big, 8), FileEntry("small.txt", "s"), FolderEntry("d/"),
                                   FileEntry("d/c.txt", std::string(40000, 'c'), 0)}),
                         L"C:\\game", GetParam());
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.events, (std::vector<std::int32_t>{0, 25, 50, 75, 100}));
    const auto& log = run.log;
    // Not the whole log, only the steps whose order matters. The event of a member must come after
    // its close and before the next member's create. With four members the events are 0, 25, 50
    // and 75, and the 100 at the end belongs to no member.
    const std::vector<std::string> order = {
        "create C:\\game\\big.bin",   "times C:\\game\\big.bin",   "close C:\\game\\big.bin",
        "attributes C:\\game\\big.bin 128",  "event 0",
        "create C:\\game\\small.txt", "times C:\\game\\small.txt", "close C:\\game\\small.txt",
        "attributes C:\\game\\small.txt 128", "event 25",
        "mkdir C:\\game\\d\\",          "event 50",
        "create C:\\game\\d\\c.txt",  "close C:\\game\\d\\c.txt",  "event 75", "event 100"};
    // Comparing neighbours also catches a missing step: its position is log.size(), and nothing in
    // the log lies beyond that, so the pair in which it comes first fails. The last step has no
    // such pair, but the check of run.events above covers it.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(Position(log, order[i - 1]), Position(log, order[i])) << order[i - 1] << " before " << order[i];
    std::size_t written = 0;
    for (const std::string& line : log) {
        // rfind with position 0 can match only at the start of the line, so this is a test for a
        // prefix.
        if (line.rfind("write C:\\game\\big.bin ", 0) != 0) continue;
        // The size is the number after the last space: a line ending in "big.bin 500" gives 500.
        const std::size_t size = std::stoul(line.substr(line.rfind(' ') + 1));
        EXPECT_LE(size, kPieceSize);
        written += size;
    }
    // The sizes add up to the member's length, so no piece was written twice or left out.
    EXPECT_EQ(written, big.size());
    EXPECT_EQ(fs.Find(L"C:\\game\\big.bin")->bytes, big);
}

// Cancelling at the first event still gives result 1, and the closing 100 is not sent, which is
// how a cancelled walk differs from a finished one here. The file b and the folder c/ must leave
// no trace in the log.
TEST_P(WalkOrder, CancelCreatesNothingAfterTheCurrentMember) {
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    const WalkRun run = Walk(fs, BuildZip({FileEntry("a", std::string(70000, 'a')), FileEntry("b", "b"), FolderEntry("c/")}),
                         L"C:\\game", GetParam(), 0);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.events, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Position(run.log, "create C:\\game\\b"), run.log.size());
    EXPECT_EQ(Position(run.log, "mkdir C:\\game\\c\\"), run.log.size());
}

TEST_P(WalkOrder, AFullDiskLeavesThePartFileAsItCame) {
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    // Room for the first piece of big.bin but not for the second: after it fewer than 20000 bytes
    // are free, while 50000 are still to come. The refused piece must leave nothing behind, so the
    // part file ends at exactly kPieceSize.
    fs.diskSpace = kPieceSize + 20000;
    ZipEntry big = FileEntry("big.bin", NoiseBytes(kPieceSize + 50000, 9), 0);
    // The low 16 bits, where DOS attributes would be, are zero, so read-only has to come from the
    // Unix mode in the high half: 0x8124 is octal 100444, a regular file without a write bit.
    big.externalAttributes = 0x81240000;  // read-only
    const WalkRun run = Walk(fs, BuildZip({FileEntry("a", "a"), big, FileEntry("after", "x")}), L"C:\\game", GetParam());
    EXPECT_EQ(run.result, 0);
    // The failed member has no event of its own; the closing 100 is sent all the same.
    EXPECT_EQ(run.events, (std::vector<std::int32_t>{0, 100}));
    const auto* part = fs.Find(L"C:\\game\\big.bin");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->bytes.size(), kPieceSize);
    // The part file already carries its read-only attribute although its times were never set, and
    // it is not deleted.
    EXPECT_EQ(part->attributes & kAttrReadOnly, kAttrReadOnly);
    EXPECT_EQ(Position(run.log, "times C:\\game\\big.bin"), run.log.size());
    EXPECT_EQ(fs.Find(L"C:\\game\\after"), nullptr);
}

// Hundreds of small members, which the threads inflate ahead, with folders between and
// members that are streamed among them.
std::vector<ZipEntry> ManyMembers() {
    // Gives 404 entries, as a folder goes in front of each hundred files. File number i is
    // therefore entry i + 1 + i / 100: m150, the streamed one, is entry 152. The cancel test picks
    // its indices from this list.
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 400; ++i) {
        const std::string folder = std::string("f").append(std::to_string(i / 100)) + "/";
        if (i % 100 == 0) entries.push_back(FolderEntry(folder));
        const std::string name = folder + std::string("m").append(std::to_string(i));
        if (i == 150) {
            entries.push_back(FileEntry(name, NoiseBytes(kWholeMemberLimit + 1000, 3)));  // deflated, streamed
        } else if (i % 37 == 0) {
            entries.push_back(FileEntry(name, NoiseBytes(30000 + i, i), 0));  // stored
        } else {
            // Sizes jump about instead of growing: i = 1 asks for 53 bytes and gets four lines of
            // 15, i = 169 asks for 8957, and i = 170 for only 10. Neighbours thus take unequal
            // time to inflate, and none is empty, since i = 0 is a stored member.
            std::string text;
            while (text.size() < static_cast<std::size_t>(i * 53 % 9000))
                text += std::string("line ").append(std::to_string(i)) + " of text\n";
            entries.push_back(FileEntry(name, text));
        }
    }
    return entries;
}

// What the walk does to each member, in the order it did it: create, close and event for
// a file, mkdir and event for a folder.
std::vector<std::string> Steps(const std::vector<std::string>& log) {
    // Writes, times and attributes are left out, because the number of writes depends on a
    // member's size. What remains can be compared line by line with ExpectedSteps.
    std::vector<std::string> steps;
    for (const std::string& line : log)
        if (line.rfind("create ", 0) == 0 || line.rfind("close ", 0) == 0 || line.rfind("mkdir ", 0) == 0 ||
            line.rfind("event ", 0) == 0)
            steps.push_back(line);
    return steps;
}

// The steps for entries 0 up to and including through; a value past the end means all of them. The
// closing 100 is not included, so a test of a finished walk adds it. Percentages come from
// ProgressValue itself, so a comparison with this list checks their order and place, not the
// formula.
std::vector<std::string> ExpectedSteps(const std::vector<ZipEntry>& entries, std::size_t through) {
    std::vector<std::string> steps;
    for (std::size_t i = 0; i <= through && i < entries.size(); ++i) {
        std::string path = "C:\\game\\" + entries[i].name;
        std::replace(path.begin(), path.end(), '/', '\\');
        if (entries[i].name.back() == '/') {
            // An entry name ending in a slash is a folder, and its path keeps the trailing
            // backslash in the log.
            steps.push_back("mkdir " + path);
        } else {
            // Close directly follows create, so a comparison fails if a second file is opened
            // while one is still open.
            steps.push_back("create " + path);
            steps.push_back("close " + path);
        }
        const auto percent = ProgressValue(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(entries.size()));
        steps.push_back(std::string("event ").append(std::to_string(percent)));
    }
    return steps;
}

// Compares the complete sequence, not just neighbours, so an extra, missing or swapped step fails
// too. The contents are then checked against each entry, which would show a buffer handed to the
// wrong member.
TEST_P(WalkOrder, ManyMembersAreWrittenOneAfterAnotherInMemberOrder) {
    const std::vector<ZipEntry> entries = ManyMembers();
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    const WalkRun run = Walk(fs, BuildZip(entries), L"C:\\game", GetParam());
    ASSERT_EQ(run.result, 1);
    std::vector<std::string> expected = ExpectedSteps(entries, entries.size());
    expected.push_back("event 100");
    EXPECT_EQ(Steps(run.log), expected);
    for (const ZipEntry& entry : entries) {
        if (entry.name.back() == '/') continue;
        Text path = L"C:\\game\\" + FromUtf8(entry.name);
        std::replace(path.begin(), path.end(), L'/', L'\\');
        const auto* file = fs.Find(path);
        ASSERT_NE(file, nullptr) << entry.name;
        EXPECT_EQ(file->bytes, entry.data) << entry.name;
    }
}

TEST_P(WalkOrder, ManyMembersCancelAfterTheCurrentOne) {
    const std::vector<ZipEntry> entries = ManyMembers();
    // Entry 0 is the folder f0/, 149 is m147 shortly before the streamed member, 152 is the
    // streamed member m150 itself, and 300 is m297 shortly before the last folder. Members
    // inflated ahead of the cancel must not reach the disk.
    for (const std::size_t cancelAt : {std::size_t{0}, std::size_t{149}, std::size_t{152}, std::size_t{300}}) {
        MemoryFileSystem fs;
        fs.AddFolder(L"C:\\game");
        const WalkRun run = Walk(fs, BuildZip(entries), L"C:\\game", GetParam(), cancelAt);
        EXPECT_EQ(run.result, 1) << cancelAt;
        EXPECT_EQ(run.events.size(), cancelAt + 1) << cancelAt;
        EXPECT_EQ(Steps(run.log), ExpectedSteps(entries, cancelAt)) << cancelAt;
    }
}

INSTANTIATE_TEST_SUITE_P(OverlappedAndInline, WalkOrder, testing::Bool(),
                         [](const auto& info) { return info.param ? "Overlapped" : "Inline"; });

// Wine cannot store a creation time; the file system here shows that the walk hands on
// all three times of a "UT" block.
// Sizes on each side of a class's edge: two live buffers never share bytes, and one given
// back serves the next member of its class instead of fresh memory.
TEST(WholeBuffers, EachSizeHasRoomOfItsOwnAndAReturnedBufferServesTheNext) {
    constexpr std::size_t kMiB = 1024 * 1024;
    WholeBuffers buffers;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{4097},
                                   std::size_t{65536}, kMiB, kMiB + 1}) {
        SCOPED_TRACE(size);
        // Even size 0 must give a buffer that is not null, as the assertion below demands.
        WholeData first = buffers.Take(size);
        const WholeData second = buffers.Take(size);
        ASSERT_TRUE(first && second);
        std::memset(first.get(), 0xAA, size);
        std::memset(second.get(), 0x55, size);
        // The second buffer was filled after the first, so any byte the two shared within this
        // size would now be 0x55 and the count would fall short.
        EXPECT_EQ(std::count(first.get(), first.get() + size, 0xAA), static_cast<std::ptrdiff_t>(size));
        // The address is kept before the buffer is given back. The second buffer stays live
        // meanwhile, so the next Take cannot be answered with that one.
        const std::uint8_t* const given = first.get();
        first.reset();
        const WholeData next = buffers.Take(size);
        // Reuse is required up to and including 1 MiB; for the size one byte above it the test
        // asks only for separate room.
        if (size <= kMiB) {
            EXPECT_EQ(next.get(), given);
        }
    }
}

TEST(Walk, EveryTimeOfTheExtendedTimestampReachesTheFile) {
    // Three different values, so times that were swapped would show. The block stores them as
    // modification, access, creation, and flag value 7 marks all three as present.
    const std::uint32_t w = 1000000000, a = 1100000000, c = 1200000000;
    ZipEntry entry = FileEntry("t.txt", "x");
    // A DOS time in 2020, while w lies in 2001: the last write time can equal w only if the block
    // wins over the DOS field.
    entry.dosDateTime = DosDateTime(2020, 5, 17, 12, 0, 0);
    entry.localExtra = UtBlock(7, {w, a, c});
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    ASSERT_EQ(Walk(fs, BuildZip({entry}), L"C:\\game", true).result, 1);
    const FileTimes& times = fs.Find(L"C:\\game\\t.txt")->times;
    EXPECT_EQ(times.creation, UnixSecondsToTime(c));
    EXPECT_EQ(times.lastAccess, UnixSecondsToTime(a));
    EXPECT_EQ(times.lastWrite, UnixSecondsToTime(w));
}

TEST(Walk, ProtectedFileIsResetThenReplaced) {
    // As on Windows (not Wine): a read-only file refuses CREATE_ALWAYS until reset.
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    fs.AddFile(L"C:\\game\\patch.xp3", "old", kAttrReadOnly | kAttrHidden);
    const WalkRun run = Walk(fs, BuildZip({FileEntry("patch.xp3", "new")}), L"C:\\game", true);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(fs.Find(L"C:\\game\\patch.xp3")->bytes, "new");
    // The hidden attribute of the old file is gone as well; the new file does not inherit it.
    EXPECT_EQ(fs.Find(L"C:\\game\\patch.xp3")->attributes, kAttrNormal);
}

// The reset comes before the create and is not undone when the create fails: the old contents
// survive, but the file is no longer read-only. The only event is the closing 100.
TEST(Walk, LockedFileFailsAfterItsAttributesWereReset) {
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    fs.AddFile(L"C:\\game\\patch.xp3", "old", kAttrReadOnly);
    fs.refuseCreate.insert(L"C:\\GAME\\PATCH.XP3");
    const WalkRun run = Walk(fs, BuildZip({FileEntry("patch.xp3", "new")}), L"C:\\game", true);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.events, (std::vector<std::int32_t>{100}));
    EXPECT_EQ(fs.Find(L"C:\\game\\patch.xp3")->bytes, "old");
    EXPECT_EQ(fs.Find(L"C:\\game\\patch.xp3")->attributes, kAttrNormal);
}

TEST(Walk, TimesOnlyForDiskFiles) {
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    // With outputs that are not disk files the walk still succeeds, but must not try to set times.
    fs.diskFiles = false;
    const WalkRun run = Walk(fs, BuildZip({FileEntry("a", "a")}), L"C:\\game", true);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(Position(run.log, "times C:\\game\\a"), run.log.size());
}

TEST(Walk, OutputPathsForEachKindOfTarget) {
    struct Case {
        Text target;
        std::string created;
    };
    // A backslash is added only where the target lacks one, and the relative target stays relative
    // in the path given to create.
    const Case cases[] = {
        {L"C:\\", "create C:\\a.txt"},
        {L"C:\\game", "create C:\\game\\a.txt"},
        {L"C:\\game\\", "create C:\\game\\a.txt"},
        {L"game", "create game\\a.txt"},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs;
        fs.AddFolder(L"C:\\game");
        fs.AddFolder(L"C:\\cwd");
        fs.AddFolder(L"C:\\cwd\\game");
        const WalkRun run = Walk(fs, BuildZip({FileEntry("a.txt", "a")}), c.target, true);
        EXPECT_EQ(run.result, 1) << ToUtf8(c.target);
        EXPECT_LT(Position(run.log, c.created), run.log.size()) << ToUtf8(c.target);
    }
}

// The limit counts the member's whole name with its slash: 100 + 1 + 158 makes 259. It does not
// count the target, as the accepted name gives an output path of 267 characters with "C:\game\" in
// front. One byte more fails the walk before the file is created.
TEST(Walk, NameLengthLimitIs259Bytes) {
    for (const std::size_t length : {259u, 260u}) {
        MemoryFileSystem fs;
        fs.AddFolder(L"C:\\game");
        // Two levels: no level may be longer than 255 characters.
        const std::string folder(100, 'd');
        fs.AddFolder(L"C:\\game\\" + Text(folder.begin(), folder.end()));
        const std::string file(length - folder.size() - 1, 'n');
        const WalkRun run = Walk(fs, BuildZip({FileEntry(folder + "/" + file, "a")}), L"C:\\game", true);
        const bool created = Position(run.log, "create C:\\game\\" + folder + "\\" + file) < run.log.size();
        EXPECT_EQ(run.result, length == 259 ? 1 : 0) << length;
        EXPECT_EQ(created, length == 259) << length;
    }
}

TEST(Walk, ExactlyTheCountOfMembersIsRead) {
    // A central directory declaring 65,535 entries is read to its count, not past it.
    std::vector<ZipEntry> entries;
    // 65,535 is the most a 16-bit entry count can hold. The members are empty and stored, which
    // keeps so large an archive small.
    for (int i = 0; i < 65535; ++i) entries.push_back(FileEntry(std::string("f").append(std::to_string(i)), "", 0));
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    const WalkRun run = Walk(fs, BuildZip(entries), L"C:\\game", true);
    EXPECT_EQ(run.result, 1);
    // One event for each of the 65,535 members and the closing 100.
    EXPECT_EQ(run.events.size(), 65536u);
    EXPECT_EQ(run.events.back(), 100);
}
}  // namespace
