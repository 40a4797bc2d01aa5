// Extractions on the real disk (under Wine): results, event sequences and what stays.
#include <gtest/gtest.h>

#include <functional>

#include "tests/payload/extract_support.h"
#include "payload/zip/zip_builder.h"
#include "platform/handles.h"

namespace {
using Events = std::vector<std::int32_t>;

// Each case builds its archive (and any files already in the game folder), then
// names what must and must not be there afterwards.
struct WalkCase {
    // Names the case in SCOPED_TRACE, since the whole table runs inside one test and a failure
    // would not otherwise tell which row it came from.
    const char* what;
    // Called while the case runs, not when the table is built, so each run of a case builds its
    // archive anew.
    std::function<std::string()> archive;
    // 1 for an extraction that went through, 0 for one that failed. The table needs no -1, which
    // the tests below expect for a missing archive or an empty path.
    std::int32_t result;
    // The exact sequence, in percent. A member that succeeds reports its index * 100 / count,
    // counted from 0, and 100 closes the walk. Two good members give 0, 50, 100. If the second
    // fails, its 50 is left out: 0, 100. If the first fails on its data, 100 stands alone.
    Events events;
    // Paths relative to the target folder. A failed case can list a file here too: after a CRC-32
    // mismatch the written file is expected to stay.
    std::vector<Text> present;
    // Also relative to the target, so a name may climb out with "..\\". Where a failed case leaves
    // both lists empty, it makes no claim about what remains of the member.
    std::vector<Text> absent;
    // Runs when the target folder exists and nothing has been extracted yet, to put a file or
    // folder in the way. Null for cases that start from an empty target.
    std::function<void(const Text& target)> before = nullptr;
};

// Keeps the first size bytes. A size beyond the end returns the string whole, so a case that
// relies on a cut must start with more bytes than it keeps.
std::string Cut(std::string bytes, std::size_t size) { return bytes.substr(0, size); }

// Works on its own copy of the entry, so one field can be overridden inside an initializer. The
// change comes after FileEntry or FolderEntry has filled the entry in, which is how a header comes
// to disagree with its data.
ZipEntry With(ZipEntry e, const std::function<void(ZipEntry&)>& change) {
    change(e);
    return e;
}

const std::vector<WalkCase>& WalkCases() {
    // Built at the first call and shared by both parameter runs. The rows must therefore hold no
    // state that one run could leave behind for the next.
    static const std::vector<WalkCase> cases = {
        {"only patch.xp3", [] { return BuildZip({FileEntry("patch.xp3", "xp3 data")}); }, 1, {0, 100}, {L"patch.xp3"}, {}},
        {"subfolder from a directory member",
         [] { return BuildZip({FolderEntry("data/"), FileEntry("data/a.txt", "a")}); }, 1, {0, 50, 100},
         {L"data\\a.txt"}, {}},
        {"nested levels of one directory member", [] { return BuildZip({FolderEntry("a/b/c/")}); }, 1, {0, 100},
         {L"a\\b\\c"}, {}},
        {"Unix directory bit without a slash",
         [] { return BuildZip({With(FolderEntry("dir"), [](ZipEntry& e) { e.externalAttributes = 0x41ED0000; })}); },
         1, {0, 100}, {L"dir"}, {}},
        {"directory member that exists already", [] { return BuildZip({FolderEntry("old/")}); }, 1, {0, 100},
         {L"old"}, {}, [](const Text& t) { CreateDirectoryW((t + L"\\old").c_str(), nullptr); }},
        {"empty member", [] { return BuildZip({FileEntry("empty.txt", "", 0), FileEntry("e2", "", 8)}); }, 1,
         {0, 50, 100}, {L"empty.txt", L"e2"}, {}},
        {"data descriptor: local CRC and sizes not compared",
         [] {
             // Flag value 8 is bit 3, the data descriptor: CRC and sizes follow the data, and the
             // local header may hold zeros. The same kind of disagreement without the bit fails
             // the member in the local CRC and local size cases below.
             return BuildZip({With(FileEntry("dd.txt", "data"), [](ZipEntry& e) {
                 e.flags = 8;
                 e.localCrc = 0;
                 e.localUncompressedSize = 0;
             })});
         },
         1, {0, 100}, {L"dd.txt"}, {}},
        {"method 12 at member 1 skips the rest",
         [] {
             // c.txt is a good member and still must be absent, because the walk ends at the first
             // member that fails. Only a.txt reports, with 0, and then 100 closes the walk.
             return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b", 0), [](ZipEntry& e) { e.method = 12; }),
                              FileEntry("c.txt", "c")});
         },
         0, {0, 100}, {L"a.txt"}, {L"b.txt", L"c.txt"}},
        {"method 12 at member 0",
         [] { return BuildZip({With(FileEntry("b.txt", "b", 0), [](ZipEntry& e) { e.method = 12; })}); }, 0, {0}, {},
         {L"b.txt"}},
        {"encrypted (flag bit 0)",
         [] { return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("s.txt", "s"), [](ZipEntry& e) { e.flags = 1; })}); },
         0, {0, 100}, {L"a.txt"}, {L"s.txt"}},
        {"strongly encrypted (flag bit 6)",
         [] { return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("s.txt", "s"), [](ZipEntry& e) { e.flags = 0x41; })}); },
         0, {0, 100}, {L"a.txt"}, {L"s.txt"}},
        {"local method disagrees",
         [] { return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localMethod = 0; })}); },
         0, {0, 100}, {L"a.txt"}, {L"b.txt"}},
        {"local name length disagrees",
         [] {
             // The name b.txt has 5 bytes in the central entry, while the local header says 4.
             return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localNameLength = 4; })});
         },
         0, {0, 100}, {L"a.txt"}, {L"b.txt"}},
        {"local CRC disagrees without a data descriptor",
         [] { return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localCrc = 1; })}); },
         0, {0, 100}, {L"a.txt"}, {L"b.txt"}},
        {"local size disagrees without a data descriptor",
         [] {
             // The data is 1 byte long and the local header says 9. Flag bit 3 is not set, so the
             // local value counts.
             return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localUncompressedSize = 9; })});
         },
         0, {0, 100}, {L"a.txt"}, {L"b.txt"}},
        {"no local header signature at member 1",
         [] {
             // One more than the real signature 0x04034B50, so a single differing byte has to be
             // enough to refuse the member.
             return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localSignature = 0x04034B51; })});
         },
         0, {0, 100}, {L"a.txt"}, {L"b.txt"}},
        {"central entry damaged after member 0",
         [] {
             // a.txt is still extracted, so a damaged central entry is expected to be met when the
             // walk reaches it, not in a check of the whole directory beforehand.
             return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.centralSignature = 0; })});
         },
         0, {0, 100}, {L"a.txt"}, {L"b.txt"}},
        {"a directory member where a file is",
         [] { return BuildZip({FileEntry("a.txt", "a"), FolderEntry("sub/")}); }, 0, {0, 100}, {L"a.txt"}, {},
         [](const Text& t) { WriteTestFile(t + L"\\sub", "file"); }},
        {"a member inside a file",
         [] { return BuildZip({FileEntry("sub/x.txt", "x")}); }, 0, {100}, {}, {L"sub\\x.txt"},
         [](const Text& t) { WriteTestFile(t + L"\\sub", "file"); }},
        {"a member in folders the archive does not list",
         [] { return BuildZip({FileEntry("a.txt", "a"), FileEntry("new/deeper/b.txt", "b")}); }, 1, {0, 50, 100},
         {L"a.txt", L"new\\deeper\\b.txt"}, {}},
        {"a member in an unlisted folder below an existing one",
         [] { return BuildZip({FileEntry("old/new/b.txt", "b")}); }, 1, {0, 100}, {L"old\\new\\b.txt"}, {},
         [](const Text& t) { CreateDirectoryW((t + L"\\old").c_str(), nullptr); }},
        {"a member whose folder comes later as a directory member",
         [] { return BuildZip({FileEntry("d/b.txt", "b"), FolderEntry("d/")}); }, 1, {0, 50, 100}, {L"d\\b.txt"}, {}},
        {"\".\" levels stay in the target",
         [] { return BuildZip({FileEntry("./x/./b.txt", "b")}); }, 1, {0, 100}, {L"x\\b.txt"}, {}},
        {"a name ending in / without the directory bit is a folder",
         [] { return BuildZip({FileEntry("a.txt", "a"), FileEntry("notdir/", ""), FileEntry("notdir/c.txt", "c")}); },
         1, {0, 33, 66, 100}, {L"a.txt", L"notdir\\c.txt"}, {}},
        {"a name ending in / that carries data is a folder",
         [] { return BuildZip({FileEntry("withdata/", "ignored")}); }, 1, {0, 100}, {L"withdata"}, {}},
        {"a file member where a folder is",
         [] { return BuildZip({FileEntry("a.txt", "a"), FileEntry("folder", "b")}); }, 0, {0, 100}, {L"a.txt"}, {},
         [](const Text& t) { CreateDirectoryW((t + L"\\folder").c_str(), nullptr); }},
        {"a .. level",
         [] { return BuildZip({FileEntry("a.txt", "a"), FileEntry("../escaped.txt", "x"), FileEntry("c.txt", "c")}); },
         0, {0, 100}, {L"a.txt"}, {L"..\\escaped.txt", L"c.txt"}},
        {"two central entries share one local header",
         [] { return BuildZip({FileEntry("a.txt", "aaaa"), With(FileEntry("b.txt", "aaaa"), [](ZipEntry& e) { e.headerOffset = 0; })}); },
         0, {100}, {}, {L"a.txt", L"b.txt"}},
        {"a member's data covers the next member",
         [] {
             // Stored member 0 (a 35-byte header and 4 bytes) claims member 1 as its own data.
             ZipEntry big = FileEntry("a.txt", "aaaa", 0);
             // Each member takes 30 header bytes, 5 name bytes and 4 data bytes, 39 in all. Member
             // 0's data starts at 35 and now claims 43 bytes, up to 78, which is exactly the end
             // of member 1. The expected 100 alone, with a.txt absent, means the overlap is caught
             // before member 0 is written.
             big.compressedSize = big.uncompressedSize = 4 + 39;
             return BuildZip({big, FileEntry("b.txt", "bbbb", 0)});
         },
         0, {100}, {}, {L"a.txt", L"b.txt"}},
        {"CRC-32 mismatch (deflated)",
         [] { return BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "bbbb"), [](ZipEntry& e) { e.crc = 1; })}); },
         0, {0, 100}, {L"a.txt", L"b.txt"}, {}},
        {"CRC-32 mismatch (stored)",
         [] { return BuildZip({With(FileEntry("b.txt", "bbbb", 0), [](ZipEntry& e) { e.crc = 1; })}); }, 0, {100},
         {L"b.txt"}, {}},
        {"stored data shorter than declared",
         [] {
             // The 3 stored bytes run out before the declared 10 are reached.
             return BuildZip({With(FileEntry("s.txt", "abc", 0), [](ZipEntry& e) { e.uncompressedSize = 10; })});
         },
         0, {100}, {}, {}},
        {"stored data longer than declared",
         [] {
             // The CRC is that of the first 3 bytes, so a reader that stopped at the declared size
             // would find it correct. The member has to fail because of the bytes left over.
             return BuildZip({With(FileEntry("l.txt", "abcdef", 0), [](ZipEntry& e) {
                 e.uncompressedSize = 3;
                 e.crc = Crc32("abc");
             })});
         },
         0, {100}, {}, {}},
        {"deflate stream cut off",
         [] {
             // The deflated stream must be longer than 20000 bytes, or Cut would return it whole
             // and the case would test an intact member. Data that compresses well would not do
             // here.
             const std::string data = NoiseBytes(50000, 3);
             return BuildZip({With(FileEntry("t.bin", data), [&](ZipEntry& e) { e.storedBytes = Cut(Deflate(data), 20000); })});
         },
         0, {100}, {}, {}},
        {"deflate stream ends before the declared size",
         [] { return BuildZip({With(FileEntry("e.txt", "hello"), [](ZipEntry& e) { e.uncompressedSize = 6; })}); }, 0,
         {100}, {}, {}},
        {"deflate stream yields more than declared, with a CRC of what was declared",
         [] {
             // The stream inflates to 11 bytes, of which the first 5 match both the declared size
             // and the CRC. Checking the CRC of those 5 alone would accept the member, so output
             // past the declared size has to be noticed.
             return BuildZip({With(FileEntry("m.txt", "hello world"), [](ZipEntry& e) {
                 e.uncompressedSize = 5;
                 e.crc = Crc32("hello");
             })});
         },
         0, {100}, {}, {}},
        {"deflate data damaged",
         [] { return BuildZip({With(FileEntry("d.txt", "hello"), [](ZipEntry& e) { e.storedBytes = std::string("\xff\xff\xff\xff", 4); })}); },
         0, {100}, {}, {}},
        {"member data runs past the end of the archive",
         [] {
             // The archive holds 1000 bytes for this member and both sizes claim 100000. They
             // agree with each other, so the failure has to come from the end of the file and not
             // from comparing the sizes.
             return BuildZip({With(FileEntry("p.bin", NoiseBytes(1000, 1), 0), [](ZipEntry& e) {
                 e.compressedSize = e.uncompressedSize = 100000;
             })});
         },
         0, {100}, {}, {}},
    };
    return cases;
}

// The parameter is passed on as the overlap argument of ExtractOnDisk. Both ways of running must
// give the same results, events and files for the whole table.
class WalkTable : public testing::TestWithParam<bool> {};

TEST_P(WalkTable, ResultsEventsAndWhatStays) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.what);
        // A new root for each case, so that files left by one case cannot satisfy or break the
        // next.
        TempFolder root;
        // One level below the root, so that a member escaping with ".." lands in the root, where
        // the absent list can look for it and the temporary folder still contains it.
        const Text target = root / L"game";
        CreateDirectoryW(target.c_str(), nullptr);
        // Has to come after the target folder is created and before the extraction, since it
        // places files and folders inside the target.
        if (c.before) c.before(target);
        WriteTestFile(root / L"database.bin", c.archive());
        const Outcome outcome = ExtractOnDisk(root / L"database.bin", target, GetParam());
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.events, c.events);
        for (const Text& name : c.present) EXPECT_TRUE(PathExists(target + L"\\" + name)) << ToUtf8(name);
        for (const Text& name : c.absent) EXPECT_FALSE(PathExists(target + L"\\" + name)) << ToUtf8(name);
    }
}

INSTANTIATE_TEST_SUITE_P(OverlappedAndInline, WalkTable, testing::Bool(),
                         [](const auto& info) { return info.param ? "Overlapped" : "Inline"; });

// The same noise goes in stored and deflated, with compressible text between them, and the
// contents are compared byte for byte. The sizes are large enough to make reading and writing in
// several pieces matter.
TEST(Extract, ContentRoundTripsInPieces) {
    TempFolder root;
    const std::string noise = NoiseBytes(100000, 7);
    std::string text;
    // Gives 48890 bytes: 6 fixed characters on each of 5000 lines, and 18890 digits.
    for (int i = 0; i < 5000; ++i) text += std::string("line ").append(std::to_string(i)) + "\n";
    WriteTestFile(root / L"a.zip", BuildZip({FileEntry("noise.bin", noise, 0), FileEntry("text.txt", text, 8),
                                             FileEntry("noise2.bin", noise, 8)}));
    // The out folder does not exist yet; the extraction has to create it.
    const Outcome outcome = ExtractOnDisk(root / L"a.zip", root / L"out");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.events, (Events{0, 33, 66, 100}));
    EXPECT_EQ(ReadTestFile(root / L"out\\noise.bin"), noise);
    EXPECT_EQ(ReadTestFile(root / L"out\\text.txt"), text);
    EXPECT_EQ(ReadTestFile(root / L"out\\noise2.bin"), noise);
}

// Pins down the rounding of the percentages, which callers see as exact numbers.
TEST(Extract, HundredMembersProgress) {
    TempFolder root;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 100; ++i) entries.push_back(FileEntry(std::string("f").append(std::to_string(i)), std::to_string(i)));
    WriteTestFile(root / L"a.zip", BuildZip(entries));
    const Outcome outcome = ExtractOnDisk(root / L"a.zip", root.path());
    EXPECT_EQ(outcome.result, 1);
    ASSERT_EQ(outcome.events.size(), 101u);
    EXPECT_EQ(outcome.events[0], 0);
    // Integer arithmetic would give 29 here. In double, 29 / 100.0 * 100 comes out just below 29
    // and is truncated to 28, while 30 comes out as 30. Rewriting the calculation with integers
    // would break this line.
    EXPECT_EQ(outcome.events[29], 28);
    EXPECT_EQ(outcome.events[30], 30);
    EXPECT_EQ(outcome.events[99], 99);
    EXPECT_EQ(outcome.events[100], 100);
}

TEST(Extract, CancelStopsAfterTheCurrentMember) {
    TempFolder root;
    WriteTestFile(root / L"a.zip", BuildZip({FileEntry("a", "a"), FileEntry("b", "b"), FileEntry("c", "c")}));
    for (const bool overlap : {true, false}) {
        // A separate output folder for each way of running. With a shared one, the files a and b
        // from the first pass would hide a second pass that wrote nothing.
        TempFolder out;
        // Events are counted from 0, so 1 is the second one, 33, which comes after b has been
        // written. That is why b is present and c is not. A cancelled run still returns 1, and it
        // sends no closing 100.
        const Outcome outcome = ExtractOnDisk(root / L"a.zip", out.path(), overlap, 1);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.events, (Events{0, 33}));
        EXPECT_TRUE(PathExists(out / L"a"));
        EXPECT_TRUE(PathExists(out / L"b"));
        EXPECT_FALSE(PathExists(out / L"c"));
    }
}

// The archive itself, before any member is looked at.
TEST(Extract, ArchiveAndArgumentFailures) {
    const std::string good = BuildZip({FileEntry("a.txt", "a")});
    // 22 bytes is the length of an end of central directory record without a comment, so this
    // takes away the record and leaves the rest as it was.
    const std::string noEnd = Cut(good, good.size() - 22);
    // In a local header, bytes 24 and 25 are the upper half of the uncompressed size, and 26 and
    // 27 are the name length. With 1 byte of data and no name all four are zero; for a.txt the
    // name length makes them non-zero.
    const std::string offset24 = BuildZip({FileEntry("", "x")});  // name length 0, small size: value 0
    ZipLayout twoDisks, countsDisagree, centralTooLong;
    // Each of the three layouts spoils one field of the end record and keeps the member itself
    // good, so a refusal can be put down to that field.
    twoDisks.diskNumber = 1;
    countsDisagree.entriesOnDisk = 2;
    // The central directory of one entry named a.txt takes 46 + 5 = 51 bytes, so 500 cannot fit
    // before the end record.
    centralTooLong.centralSize = 500;
    struct Case {
        const char* what;
        std::optional<std::string> archive;  // none: no file at all
        std::int32_t result;
        Events events;
    };
    // A missing archive gives -1 and one that is found but refused gives 0. Both send a single 0
    // and no closing 100, unlike a walk that fails at a later member.
    const Case cases[] = {
        {"missing archive", std::nullopt, -1, {0}},
        {"shorter than 32 bytes", Cut(good, 31), 0, {0}},
        {"no local header signature", "PK\x05\x06" + good.substr(4), 0, {0}},
        {"fails the offset-24 test", offset24, 0, {0}},
        {"no end record", noEnd, 0, {0}},
        {"not single-disk", BuildZip({FileEntry("a.txt", "a")}, twoDisks), 0, {0}},
        {"entry counts disagree", BuildZip({FileEntry("a.txt", "a")}, countsDisagree), 0, {0}},
        {"central directory runs past the end record",
         BuildZip({FileEntry("a.txt", "a")}, centralTooLong), 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        if (c.archive) WriteTestFile(root / L"database.bin", *c.archive);
        // Two levels are missing, so the check below also shows whether the whole path was
        // created.
        const Text target = root / L"new\\game";
        const Outcome outcome = ExtractOnDisk(root / L"database.bin", target);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.events, c.events);
        // The target folder is made before the archive is tested, not before it is found.
        EXPECT_EQ(PathExists(target), c.result == 0);
        EXPECT_FALSE(PathExists(target + L"\\a.txt"));
    }
}

// An empty path is refused before anything is reported: there is not even the 0 that a missing
// archive sends. With no archive name, the target folder is not created either.
TEST(Extract, EmptyArgumentsTouchNothing) {
    TempFolder root;
    WriteTestFile(root / L"a.zip", BuildZip({FileEntry("a.txt", "a")}));
    const Outcome noArchive = ExtractOnDisk(L"", root / L"out");
    const Outcome noTarget = ExtractOnDisk(root / L"a.zip", L"");
    EXPECT_EQ(noArchive.result, -1);
    EXPECT_EQ(noTarget.result, -1);
    EXPECT_TRUE(noArchive.events.empty());
    EXPECT_TRUE(noTarget.events.empty());
    EXPECT_FALSE(PathExists(root / L"out"));
}

TEST(Extract, UnreadableArchives) {
    TempFolder root;
    const Text archive = root / L"database.bin";
    WriteTestFile(archive, BuildZip({FileEntry("a.txt", "a")}));
    {
        // Share mode 0 makes any other open of the file fail for as long as this handle lives. The
        // archive exists but cannot be read, which must give 0 and not the -1 of a missing one.
        UniqueFile held(CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        const Outcome outcome = ExtractOnDisk(archive, root / L"out");
        held.reset();
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.events, (Events{0}));
    }
    // A folder under the archive's name is likewise something that exists and cannot be read as a
    // file.
    CreateDirectoryW((root / L"folder.bin").c_str(), nullptr);
    const Outcome outcome = ExtractOnDisk(root / L"folder.bin", root / L"out");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.events, (Events{0}));
}

TEST(Extract, TargetFolders) {
    TempFolder root;
    const Text archive = root / L"a.zip";
    WriteTestFile(archive, BuildZip({FileEntry("a.txt", "a")}));
    // Gets in the way of the last two targets, once as the target itself and once as its parent.
    WriteTestFile(root / L"file", "x");
    struct Case {
        const char* what;
        Text target;
        std::int32_t result;
        Events events;
        // Full path of the file expected afterwards; empty when the case must fail and there is
        // nothing to read.
        Text written;
    };
    // All cases extract into the same root, so each needs a target name of its own. The two
    // failures differ in their events: a target that is itself a file fails at the first member
    // and sends 100, while a target that cannot be created stops before the members and sends 0.
    const Case cases[] = {
        {"without a trailing backslash", root / L"t1", 1, {0, 100}, root / L"t1\\a.txt"},
        {"with a trailing backslash", root / L"t2\\", 1, {0, 100}, root / L"t2\\a.txt"},
        {"several missing levels", root / L"t3\\x\\y", 1, {0, 100}, root / L"t3\\x\\y\\a.txt"},
        {"ending in a character whose GBK form ends in 0x5C", root / L"\u4E57", 1, {0, 100}, root / L"\u4E57\\a.txt"},
        {"naming a file", root / L"file", 0, {100}, L""},
        {"below a file: cannot be created", root / L"file\\sub", 0, {0}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = ExtractOnDisk(archive, c.target);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.events, c.events);
        if (!c.written.empty()) {
            EXPECT_EQ(ReadTestFile(c.written), "a");
        }
    }
}

// The folders game, sub and deeper are all missing, and the target is given relative to the
// current directory.
TEST(Extract, RelativeTargetGetsMissingFoldersMade) {
    TempFolder root;
    WriteTestFile(root / L"a.zip", BuildZip({FileEntry("sub/deeper/a.txt", "a")}));
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(root.path().c_str());
    const Outcome outcome = ExtractOnDisk(root / L"a.zip", L"game");
    // The current directory belongs to the whole process, and Windows does not remove a folder
    // that is in use as one. It is put back before the checks and before root is cleaned up, with
    // no ASSERT in between that could return early.
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(ReadTestFile(root / L"game\\sub\\deeper\\a.txt"), "a");
}

TEST(Extract, AttributesAreClearedAfterWriting) {
    struct Case {
        const char* what;
        std::uint32_t external;
    };
    // The upper half is a Unix mode and the low byte holds DOS bits. 0x81A4 is a regular file with
    // mode 644, and 0x8124 one with 444, without owner write. In the low byte 1 is read-only, 2
    // hidden and 4 system, and 0x27 is all three plus the archive bit 0x20.
    const Case cases[] = {
        {"read-only by DOS bit", 0x81A40001}, {"read-only by missing owner write", 0x81240000},
        {"upper half zero", 0x00000000},      {"hidden", 0x81A40002},
        {"system", 0x81A40004},               {"all of them", 0x00000027},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        WriteTestFile(root / L"a.zip",
                      BuildZip({With(FileEntry("a.txt", "a"), [&](ZipEntry& e) { e.externalAttributes = c.external; })}));
        ASSERT_EQ(ExtractOnDisk(root / L"a.zip", root / L"out").result, 1);
        const DWORD attributes = AttributesOf(root / L"out\\a.txt");
        EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    }
}

TEST(Extract, ExistingProtectedFilesAreReplaced) {
    // Each attribute is tried alone and then all together. Windows refuses to overwrite a
    // read-only file, and with CREATE_ALWAYS also a hidden or system one unless the same
    // attributes are passed, so writing straight over the old file is not enough.
    const DWORD protections[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
    for (const DWORD protection : protections) {
        TempFolder root;
        WriteTestFile(root / L"a.zip", BuildZip({FileEntry("patch.xp3", "new")}));
        // Longer than the new contents, so a file written over without being truncated would show
        // its old tail.
        WriteTestFile(root / L"patch.xp3", "old contents");
        SetFileAttributesW((root / L"patch.xp3").c_str(), protection);
        EXPECT_EQ(ExtractOnDisk(root / L"a.zip", root.path()).result, 1) << protection;
        EXPECT_EQ(ReadTestFile(root / L"patch.xp3"), "new");
        EXPECT_EQ(AttributesOf(root / L"patch.xp3") & protection, 0u);
    }
}

// The wrong CRC is found once the data is on disk. The bytes stay, and the steps that follow a
// good member, clearing the attributes and setting the archive's time, must not have happened.
TEST(Extract, FailedMemberKeepsItsAttributesAndTheTimeOfWriting) {
    TempFolder root;
    WriteTestFile(root / L"a.zip", BuildZip({With(FileEntry("bad.txt", "bbbb"), [](ZipEntry& e) {
        e.crc = 1;
        e.externalAttributes = 0x81240002;  // read-only and hidden
        e.dosDateTime = DosDateTime(2001, 1, 1, 0, 0, 0);
    })}));
    const std::uint64_t before = NowAsFileTime();
    EXPECT_EQ(ExtractOnDisk(root / L"a.zip", root.path()).result, 0);
    const Text bad = root / L"bad.txt";
    EXPECT_EQ(ReadTestFile(bad), "bbbb");
    EXPECT_EQ(AttributesOf(bad) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
    // File times count units of 100 ns, so 20'000'000 allows 2 seconds of difference between the
    // clock and the file system.
    EXPECT_GE(TimesOf(bad).write + 20'000'000, before);  // not 2001
}

TEST(Extract, FileTimes) {
    const std::uint32_t dos = DosDateTime(2020, 5, 17, 12, 0, 0);
    // 2020-05-17 12:00 UTC as a file time: (1589716800 + 11644473600) * 10000000. The DOS time is
    // taken as it stands, so the result must not depend on the time zone of the machine.
    const std::uint64_t D = 132341904000000000ull;
    const std::uint32_t w = 1000000000, a = 1100000000, c = 1200000000;
    // 11644473600 is the number of seconds from 1601 to 1970, and a second has 10000000 units. The
    // ull suffix carries the sum into 64 bits; in 32 bits it would overflow.
    const std::uint64_t W = (w + 11644473600ull) * 10000000ull, A = (a + 11644473600ull) * 10000000ull;
    struct Case {
        const char* what;
        std::string data;
        std::string extra;
        std::uint64_t access, write;
    };
    // The first argument of UtBlock is a set of bits saying which times follow: 1 write, 2 access,
    // 4 creation. A time that is not given falls back to the DOS time D, so flag 1 leaves the
    // access at D and flag 2 leaves the write at D. The last case has to step over a different
    // block to find the UT one.
    const Case cases[] = {
        {"DOS time as UTC, unshifted", "x", "", D, D},
        {"empty member", "", "", D, D},
        {"UT write and access", "x", UtBlock(3, {w, a}), A, W},
        {"UT with all three", "x", UtBlock(7, {w, a, c}), A, W},
        {"UT write only", "x", UtBlock(1, {w}), D, W},
        {"UT after another block", "x", ExtraBlock(0x7875, "\x01\x04\xe8\x03\x00\x00\x04\xe8\x03\x00\x00") + UtBlock(2, {a}), A, D},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempFolder root;
        WriteTestFile(root / L"a.zip", BuildZip({With(FileEntry("t.txt", k.data), [&](ZipEntry& e) {
            e.dosDateTime = dos;
            e.localExtra = k.extra;
        })}));
        ASSERT_EQ(ExtractOnDisk(root / L"a.zip", root.path()).result, 1);
        // Taken before anything opens the file for reading, since a read can move the access time
        // on Windows file systems.
        const DiskTimes times = TimesOf(root / L"t.txt");
        EXPECT_EQ(times.write, k.write);
        EXPECT_EQ(times.access, k.access);
    }
}

TEST(Extract, ImpossibleDosDateLeavesTheTimeOfWriting) {
    TempFolder root;
    // A DOS date of 0 has month 0 and day 0, which is no date. The member still succeeds and keeps
    // the time at which it was written.
    WriteTestFile(root / L"a.zip", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) { e.dosDateTime = 0; })}));
    const std::uint64_t before = NowAsFileTime();
    ASSERT_EQ(ExtractOnDisk(root / L"a.zip", root.path()).result, 1);
    EXPECT_GE(TimesOf(root / L"t.txt").write + 20'000'000, before);
}

TEST(Extract, NamesDecodedByCharacter) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        Text expected;  // relative to the target
    };
    ZipEntry utf8 = FileEntry("\xC3\xA9.txt", "u");
    // Bit 11, which marks the name as UTF-8. The bytes C3 A9 are then one letter, U+00E9; without
    // the flag the same two bytes are the GBK character U+8305, as a later case expects.
    utf8.flags = 0x800;
    // In GBK the bytes 81 5C are the single character U+4E57, and its second byte equals a
    // backslash. Splitting the name before decoding would cut the character in two, while a real
    // backslash, as in the last case, does separate folders.
    const Case cases[] = {
        {"a folder named with a 0x5C trail byte",
         {FolderEntry("\x81\x5C/"), FileEntry("\x81\x5C/a.txt", "a")}, L"\u4E57\\a.txt"},
        {"a file named with a 0x5C trail byte last", {FileEntry("x\x81\x5C", "a")}, L"x\u4E57"},
        {"GBK name", {FileEntry("\xD6\xD0\xCE\xC4.txt", "a")}, L"\u4E2D\u6587.txt"},
        {"UTF-8 flagged name", {utf8}, L"\u00E9.txt"},
        {"the same bytes without the flag are GBK", {FileEntry("\xC3\xA9.txt", "g")}, L"\u8305.txt"},
        {"backslash in a stored name", {FolderEntry("d\\"), FileEntry("d\\b.txt", "b")}, L"d\\b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        WriteTestFile(root / L"a.zip", BuildZip(c.entries));
        EXPECT_EQ(ExtractOnDisk(root / L"a.zip", root / L"out").result, 1);
        EXPECT_TRUE(PathExists(root / L"out\\" + c.expected));
    }
}

TEST(Extract, RefusedNamesWriteNothingOfTheMember) {
    // Names that climb out, name a drive, a stream or a device, do not decode, or are too long. A
    // device name counts in any case, with an extension and inside a folder. The name with a zero
    // byte needs its length of 3, or the string would end at the a. A lone 0x81 is a GBK lead byte
    // with nothing after it.
    const std::string names[] = {
        "../x.txt",  "..\\x.txt", "a/../../x.txt", "a/.. /x.txt", "C:x.txt",  "a.txt:stream", "CON",
        "con.txt",   "NUL",       "sub/AUX.log",   "COM1",        "LPT9.txt", std::string("a\0b", 3),
        "bad\x81",   "\xFF\xFE",  std::string(260, 'n'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 30));
        TempFolder root;
        // The two good members come first, so the refusal is met in mid-walk: they report 0 and
        // 33, and the third goes straight to 100. Listing sub makes sure that sub/AUX.log cannot
        // fail merely for want of its folder.
        WriteTestFile(root / L"a.zip", BuildZip({FileEntry("ok.txt", "ok"), FolderEntry("sub/"), FileEntry(name, "bad")}));
        // Two levels deep, so that a name going up one level would land in game, which is listed
        // below.
        const Outcome outcome = ExtractOnDisk(root / L"a.zip", root / L"game\\out");
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.events, (Events{0, 33, 100}));
        // Comparing the whole listing also catches leftovers other than the file, such as a folder
        // a made on the way to a/../../x.txt.
        EXPECT_EQ(ListFolder(root / L"game\\out"), (std::vector<Text>{L"ok.txt", L"sub"}));
        EXPECT_TRUE(ListFolder(root / L"game\\out\\sub").empty());
        EXPECT_EQ(ListFolder(root / L"game"), (std::vector<Text>{L"out"}));
    }
}
}  // namespace
