// The walk over a logging file system in memory: the order of what it does around each
// event, with and without the writer thread, and what Wine's disk cannot show.
#include <gtest/gtest.h>

#include <algorithm>

#include "payload/extract/archive_walk.h"
#include "payload/zip/file_times.h"
#include "tests/payload/memory_file_system.h"
#include "tests/payload/recording.h"
#include "tests/payload/zip_builder.h"

namespace {
struct WalkRun {
    std::int32_t result = 0;
    std::vector<std::int32_t> events;
    std::vector<std::string> log;
};

WalkRun Walk(MemoryFileSystem& fs, const std::string& archive, const Text& target, bool overlap,
         std::optional<std::size_t> cancelAt = {}) {
    fs.AddArchive(L"C:\\setup\\database.bin", archive);
    RecordingSink sink;
    sink.cancelAt = cancelAt;
    sink.onEvent = [&](std::int32_t percent) { fs.Note(std::string("event ").append(std::to_string(percent))); };
    WalkOptions options;
    options.overlapWrites = overlap;
    WalkRun run;
    run.result = RunExtraction(fs, sink, L"C:\\setup\\database.bin", target, options);
    run.events = sink.events;
    run.log = fs.Log();
    return run;
}

std::size_t Position(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), line) - log.begin());
}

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
    const std::vector<std::string> order = {
        "create C:\\game\\big.bin",   "times C:\\game\\big.bin",   "close C:\\game\\big.bin",
        "attributes C:\\game\\big.bin 128",  "event 0",
        "create C:\\game\\small.txt", "times C:\\game\\small.txt", "close C:\\game\\small.txt",
        "attributes C:\\game\\small.txt 128", "event 25",
        "mkdir C:\\game\\d\\",          "event 50",
        "create C:\\game\\d\\c.txt",  "close C:\\game\\d\\c.txt",  "event 75", "event 100"};
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(Position(log, order[i - 1]), Position(log, order[i])) << order[i - 1] << " before " << order[i];
    std::size_t written = 0;
    for (const std::string& line : log) {
        if (line.rfind("write C:\\game\\big.bin ", 0) != 0) continue;
        const std::size_t size = std::stoul(line.substr(line.rfind(' ') + 1));
        EXPECT_LE(size, 16384u);
        written += size;
    }
    EXPECT_EQ(written, big.size());
    EXPECT_EQ(fs.Find(L"C:\\game\\big.bin")->bytes, big);
}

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
    fs.diskSpace = 20000;
    ZipEntry big = FileEntry("big.bin", NoiseBytes(50000, 9), 0);
    big.externalAttributes = 0x81240000;  // read-only
    const WalkRun run = Walk(fs, BuildZip({FileEntry("a", "a"), big, FileEntry("after", "x")}), L"C:\\game", GetParam());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.events, (std::vector<std::int32_t>{0, 100}));
    const auto* part = fs.Find(L"C:\\game\\big.bin");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->bytes.size(), 16384u);
    EXPECT_EQ(part->attributes & kAttrReadOnly, kAttrReadOnly);
    EXPECT_EQ(Position(run.log, "times C:\\game\\big.bin"), run.log.size());
    EXPECT_EQ(fs.Find(L"C:\\game\\after"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OverlappedAndInline, WalkOrder, testing::Bool(),
                         [](const auto& info) { return info.param ? "Overlapped" : "Inline"; });

// Wine cannot store a creation time; the file system here shows that the walk hands on
// all three times of a "UT" block.
TEST(Walk, EveryTimeOfTheExtendedTimestampReachesTheFile) {
    const std::uint32_t w = 1000000000, a = 1100000000, c = 1200000000;
    ZipEntry entry = FileEntry("t.txt", "x");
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
    EXPECT_EQ(fs.Find(L"C:\\game\\patch.xp3")->attributes, kAttrNormal);
}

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

TEST(Walk, NameLengthLimitIs259Bytes) {
    for (const std::size_t length : {259u, 260u}) {
        MemoryFileSystem fs;
        fs.AddFolder(L"C:\\game");
        const std::string name(length, 'n');
        const WalkRun run = Walk(fs, BuildZip({FileEntry(name, "a")}), L"C:\\game", true);
        const bool created = Position(run.log, "create C:\\game\\" + name) < run.log.size();
        EXPECT_EQ(run.result, length == 259 ? 1 : 0) << length;
        EXPECT_EQ(created, length == 259) << length;
    }
}

TEST(Walk, ExactlyTheCountOfMembersIsRead) {
    // A central directory declaring 65,535 entries is read to its count, not past it.
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 65535; ++i) entries.push_back(FileEntry(std::string("f").append(std::to_string(i)), "", 0));
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\game");
    const WalkRun run = Walk(fs, BuildZip(entries), L"C:\\game", true);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.events.size(), 65536u);
    EXPECT_EQ(run.events.back(), 100);
}
}  // namespace
