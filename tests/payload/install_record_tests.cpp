/*
 * Holds the install record to its text format. Stored records are parsed, queried and formatted
 * back to the same bytes; short texts made here show what ParseRecord refuses and how ReadRecord
 * tells a newer build's record from a damaged one. The last test covers the path helpers that turn
 * full paths into the record's relative ones and back. A change that breaks a stored file's test
 * also breaks reading the records already in game folders.
 */
#include <gtest/gtest.h>

#include <string>

#include "payload/install/install_record.h"
#include "tests/support/test_data.h"

namespace {
// A record as this build writes it; later builds must go on reading these bytes.
std::string Written() { return ReadTestData(L"formats\\record_v1.txt"); }

TEST(InstallRecord, WhatThisBuildWritesIsReadBack) {
    const auto record = ParseRecord(Written());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->HasFolderTime(L"."));
    EXPECT_TRUE(record->HasFolderTime(L"DATA"));
    EXPECT_TRUE(record->HasFolder(L"Data\\Scenario")) << "names ignore letter case";
    EXPECT_TRUE(record->HasFolder(L"字体"));
    const RecordedFile* created = record->FindFile(L"data\\scenario\\第一章.ks");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->size, 3u);
    EXPECT_EQ(created->lastWrite, 132000000000000000ull);
    EXPECT_EQ(created->crc, 0x1a2b3c4du);
    EXPECT_FALSE(created->kept);
    const RecordedFile* replaced = record->FindFile(L"数据 文件.txt");
    ASSERT_NE(replaced, nullptr) << "a path may hold spaces";
    EXPECT_EQ(replaced->kept, std::optional<std::uint32_t>(129));
    // All 32 bits set is still a valid checksum; a reader that took it for an overflow or for
    // "none" would fail here.
    EXPECT_EQ(record->FindFile(L"PATCH.XP3")->crc, 0xffffffffu);
    // One past the 129 found above, so the next original kept does not take a number already in
    // use.
    EXPECT_EQ(record->NextKept(), 130u);
    EXPECT_EQ(FormatRecord(*record), Written()) << "written again byte for byte";
}

// Where a folder on another drive keeps originals of its own: only such a record is of
// version 2, and it too is read back byte for byte; every other stays as version 1 writes it.
TEST(InstallRecord, FoldersWithOriginalsOfTheirOwnAreReadBack) {
    const std::string bytes = ReadTestData(L"formats\\record_v2.txt");
    const auto record = ParseRecord(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->OriginalsFolderFor(L"MOVIE\\op.mpg"), L"movie") << "names ignore letter case";
    EXPECT_EQ(record->OriginalsFolderFor(L"movie\\片头\\ed.mpg"), L"movie") << "all the way down";
    EXPECT_EQ(record->OriginalsFolderFor(L"patch.xp3"), L".");
    EXPECT_EQ(record->OriginalsFolderFor(L"movies\\op.mpg"), L".") << "a folder whose name only begins so";
    EXPECT_EQ(FormatRecord(*record), bytes);
    // The version follows from the content: the same record with its list emptied is written with
    // the version 1 header again.
    InstallRecord without = *record;
    without.ownOriginals.clear();
    EXPECT_TRUE(FormatRecord(without).starts_with("tovela-chs-record 1\n"));
}

// One bad line refuses the whole record; nothing is returned in part. An F line takes three
// numbers and then a path, an R line four, so "F 1 2 3" has no path left. 4294967296 is 2^32, one
// more than 32 bits hold.
TEST(InstallRecord, ARecordThatIsNotWholeIsNotTaken) {
    const std::string header = "tovela-chs-record 1\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another format", "tovela-chs-record 3\nE\n"},
        {"without its end", header + "F 1 2 3 a.txt\n"},
        {"cut inside a line", header + "F 1 2"},
        {"a line after its end", header + "E\nF 1 2 3 a.txt\n"},
        {"a kind it does not know", header + "Q 1 a.txt\nE\n"},
        {"a file without its path", header + "F 1 2 3\nE\n"},
        {"a number that is not one", header + "R x 1 2 3 a.txt\nE\n"},
        {"an empty line", header + "\nE\n"},
        {"a number too large for its field", header + "R 4294967296 1 2 3 a.txt\nE\n"},
        {"a time without its path", header + "T 1\nE\n"},
    };
    for (const auto& c : cases) EXPECT_FALSE(ParseRecord(c.bytes)) << c.what;
    // The same header with only the end line parses, so the refusals above come from what follows
    // the header.
    EXPECT_TRUE(ParseRecord(header + "E\n")) << "an empty record is whole";
}

// The first line decides alone when its version is higher, so even a cut text is Newer. Under a
// known version, an unknown kind is Newer only if it is a letter followed by a space and the
// record has its end; "7 x", "Qx" and a missing end are Damaged.
TEST(InstallRecord, ANewerBuildsRecordIsToldFromADamagedOne) {
    const std::string header = "tovela-chs-record 1\n";
    const struct {
        const char* what;
        std::string bytes;
        FileFormat format;
    } cases[] = {
        {"this build's", Written(), FileFormat::ThisBuilds},
        {"a higher version", ReadTestData(L"formats\\record_newer_version.txt"), FileFormat::Newer},
        {"a whole line of a kind this build does not know", ReadTestData(L"formats\\record_newer_kind.txt"),
         FileFormat::Newer},
        {"such a line, but without the end: torn", ReadTestData(L"formats\\record_torn.txt"), FileFormat::Damaged},
        {"a higher version cut short is still a newer build's", "tovela-chs-record 3\nF 1", FileFormat::Newer},
        {"a line of no kind", header + "7 x\nE\n", FileFormat::Damaged},
        {"a kind letter without its space", header + "Qx\nE\n", FileFormat::Damaged},
        {"another file's first line", "tovela-chs-journal 1\nE\n", FileFormat::Damaged},
    };
    for (const auto& c : cases) {
        const RecordReading reading = ReadRecord(c.bytes);
        EXPECT_EQ(reading.format, c.format) << c.what;
        // A record is handed over only for this build's format; Newer and Damaged both come
        // without one, and only `format` tells them apart.
        EXPECT_EQ(reading.record.has_value(), c.format == FileFormat::ThisBuilds) << c.what;
    }
}

// RelativeTo answers "." for the game folder itself and "" for a path outside it, so the two must
// not be mixed up. Tovela2 begins with the same letters as Tovela but is another folder.
TEST(InstallRecord, PathsRelativeToTheGameFolder) {
    const struct {
        Text full, relative;
    } cases[] = {
        {L"C:\\games\\Tovela", L"."},
        {L"C:\\games\\Tovela\\", L"."},
        {L"C:\\GAMES\\tovela\\data\\a.txt", L"data\\a.txt"},
        {L"C:\\games\\Tovela2\\a.txt", L""},
        {L"C:\\games\\a.txt", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RelativeTo(L"C:\\games\\Tovela", c.full), c.relative) << ToUtf8(c.full);
        // Only paths below the folder are turned back. The result takes the game folder's own
        // spelling: C:\GAMES\tovela\data\a.txt comes back as C:\games\Tovela\data\a.txt.
        if (!c.relative.empty() && c.relative != L".") {
            EXPECT_EQ(FromRelative(L"C:\\games\\Tovela", c.relative), L"C:\\games\\Tovela\\" + c.relative);
        }
    }
    // A folder's trailing backslashes, a game folder given with one, a drive's root.
    const struct {
        // A drive's root already ends in a backslash, so nothing may demand a second one before
        // "a.txt". In the last row the slash does not count as a separator, and the path is taken
        // for one outside.
        Text game, full, relative;
    } spelled[] = {
        {L"C:\\games\\Tovela", L"C:\\games\\Tovela\\data\\", L"data"},
        {L"C:\\games\\Tovela\\", L"C:\\games\\tovela\\data\\a.txt", L"data\\a.txt"},
        {L"C:\\games\\Tovela\\", L"C:\\games\\Tovela", L"."},
        {L"C:\\", L"c:\\a.txt", L"a.txt"},
        {L"C:\\", L"C:\\", L"."},
        {L"C:\\games\\Tovela", L"C:\\games\\Tovela/a.txt", L""},
    };
    for (const auto& c : spelled) EXPECT_EQ(RelativeTo(c.game, c.full), c.relative) << ToUtf8(c.game + L" " + c.full);
    EXPECT_EQ(KeptName(L"C:\\g", 129), L"C:\\g\\~tvc~originals\\p1\\o129");
}
}  // namespace
