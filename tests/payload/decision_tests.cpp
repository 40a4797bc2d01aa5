// The walk's decisions that need no archive: progress values, attribute mapping,
// file times, names and output paths, and which staged paths take the long form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/zip/attributes.h"
#include "payload/zip/file_times.h"
#include "payload/install/long_path.h"
#include "payload/extract/member_names.h"
#include "payload/extract/progress.h"
#include "payload/zip/zip_builder.h"

namespace {
// Feeds fixed inputs to one decision function at a time and compares exact results: percentages,
// ZIP attributes and times, member names, output paths and the long path form. No test opens an
// archive, and none depends on another having run. The larger tests walk a local table of cases,
// usually streaming the input or a label into the failure message, so a new rule is covered by
// adding a row. Times are counts of 100 ns since 1601 in UTC.
constexpr FileTime k20200517Noon = 132341904000000000ull;  // 2020-05-17 12:00:00 UTC

// The division comes before the multiplication and the cast truncates, so some values land one
// lower: 29 / 100 * 100 is 28.999999999999996 and becomes 28. Indexes 57 and 58 give 56 and 57 for
// the same reason. Multiplying first, or rounding, would fail here.
TEST(ProgressValue, HundredMembersFollowDoublePrecision) {
    // Computed independently as int(i / 100 * 100) in IEEE double.
    const std::vector<int> expected = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
        20, 21, 22, 23, 24, 25, 26, 27, 28, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
        40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 56, 57, 59,
        60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
        80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99};
    for (std::uint32_t i = 0; i < 100; ++i) EXPECT_EQ(ProgressValue(i, 100), expected[i]) << "index " << i;
    EXPECT_EQ(ProgressValue(100, 100), 100);
}

TEST(ProgressValue, EdgeCounts) {
    // An empty archive must give 0, although 0 / 0 in double is NaN, which has no defined
    // conversion to int.
    EXPECT_EQ(ProgressValue(0, 0), 0);
    EXPECT_EQ(ProgressValue(0, 1), 0);
    EXPECT_EQ(ProgressValue(1, 1), 100);
    // 65534 / 65535 * 100 is about 99.998; rounding would show 100 one member early.
    EXPECT_EQ(ProgressValue(65534, 65535), 99);
    EXPECT_EQ(ProgressValue(1, 3), 33);
}

TEST(Attributes, MappedFromExternalAttributes) {
    struct Case {
        std::uint32_t external;
        const char* name;
        std::uint32_t expected;
        bool directory;
        bool utf8 = false;
    };
    const Case cases[] = {
        {0x81A40000, "a", kAttrNormal, false},                                  // rw-r--r-- file
        {0x81240000, "a", kAttrNormal | kAttrReadOnly, false},                  // r--r--r--: no owner write
        {0x00000000, "a", kAttrNormal | kAttrReadOnly, false},                  // DOS tool, upper half zero
        {0x00000020, "a", kAttrNormal | kAttrArchive | kAttrReadOnly, false},
        {0x81A40001, "a", kAttrNormal | kAttrReadOnly, false},
        {0x81A40002, "a", kAttrNormal | kAttrHidden, false},
        {0x81A40004, "a", kAttrNormal | kAttrSystem, false},
        {0x81A40027, "a", kAttrNormal | kAttrArchive | kAttrHidden | kAttrReadOnly | kAttrSystem, false},
        {0x41ED0000, "a", kAttrNormal | kAttrDirectory, true},                  // Unix directory bit alone
        {0x00800010, "a", kAttrNormal | kAttrDirectory, true},                  // DOS directory bit alone
        // A name ending in "/" is a folder whatever the attributes say.
        {0x81A40000, "a/", kAttrNormal | kAttrDirectory, true},
        {0x00000000, "\xD7\xD6\xCC\xE5/", kAttrNormal | kAttrDirectory | kAttrReadOnly, true},  // ZipInfo("字体/")
        {0x81A40000, "a/b", kAttrNormal, false},
        {0x81A40000, "x\x81\x5C", kAttrNormal, false},  // GBK trail byte 0x5C last: a file
        // A backslash last, as .NET and Windows tools end folders, judged by character.
        {0x00000000, "emptydir\\", kAttrNormal | kAttrDirectory | kAttrReadOnly, true},
        {0x81A40000, "a\\b\\", kAttrNormal | kAttrDirectory, true},
        {0x81A40000, "x\x81\x5C\\", kAttrNormal | kAttrDirectory, true},  // 乗 then a backslash
        {0x81A40000, "\x81\x5C\x81\x5C", kAttrNormal, false},
        {0x81A40000, "\xE4\xB8\xAD\\", kAttrNormal | kAttrDirectory, true, true},  // 中 in UTF-8
        {0x81A40000, "a\\b", kAttrNormal, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapExternalAttributes(c.external, c.name, c.utf8), c.expected) << std::hex << c.external << " " << c.name;
        EXPECT_EQ(IsDirectoryMember(c.external, c.name, c.utf8), c.directory) << std::hex << c.external << " " << c.name;
    }
}

// A field outside its range gives nullopt instead of rolling over into the next day or month. The
// 1980 and 2107 rows are the first and last moments the format can hold, as it stores seven bits
// of year and seconds in steps of two.
TEST(FileTimes, DosDateTimeTakenAsUtcOrRefused) {
    struct Case {
        std::uint32_t dos;
        std::optional<FileTime> expected;
    };
    // The mask keeps the date and clears the time, then 30 goes into the field of two-second
    // steps, one past the highest valid value, 29. The stamp 0 is refused because its month and
    // day are both 0.
    const Case cases[] = {
        {DosDateTime(2020, 5, 17, 12, 0, 0), k20200517Noon},
        {DosDateTime(1980, 1, 1, 0, 0, 0), 119600064000000000ull},
        {DosDateTime(2107, 12, 31, 23, 59, 58), 159992927980000000ull},
        {DosDateTime(2024, 2, 29, 6, 30, 10), 133536618100000000ull},
        {DosDateTime(2023, 2, 29, 0, 0, 0), std::nullopt},  // not a leap year
        {DosDateTime(2020, 13, 1, 0, 0, 0), std::nullopt},
        {DosDateTime(2020, 0, 1, 0, 0, 0), std::nullopt},
        {DosDateTime(2020, 4, 31, 0, 0, 0), std::nullopt},
        {DosDateTime(2020, 1, 0, 0, 0, 0), std::nullopt},
        {DosDateTime(2020, 1, 1, 24, 0, 0), std::nullopt},
        {DosDateTime(2020, 1, 1, 0, 60, 0), std::nullopt},
        {(DosDateTime(2020, 1, 1, 0, 0, 0) & 0xFFFF0000) | 30, std::nullopt},  // 60 seconds
        {0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DosDateTimeToTime(c.dos), c.expected) << std::hex << c.dos;
}

// All three times start as the DOS time, and the UT block overwrites those that are flagged and
// present. Flag 1 is write, 2 access and 4 creation, and the counts follow in that order as 4-byte
// Unix seconds.
TEST(FileTimes, ExtendedTimestampBlockReplacesFlaggedTimes) {
    const std::uint32_t dos = DosDateTime(2020, 5, 17, 12, 0, 0);
    // Three distinct values, so that a swapped pair cannot pass.
    const std::uint32_t w = 1000000000, a = 1100000000, c = 1200000000;
    const FileTime W = UnixSecondsToTime(w), A = UnixSecondsToTime(a), C = UnixSecondsToTime(c);
    const FileTime D = k20200517Noon;
    struct Case {
        const char* what;
        std::string extra;
        FileTime creation, access, write;
    };
    const std::string other = ExtraBlock(0x7875, std::string(11, 'x'));
    // The third UtBlock argument is the declared length. 5 covers the flag byte and one count, so
    // with flags 3 the access time lies outside and stays D. In the cut row the foreign block
    // claims 3 bytes but holds 2, so it swallows the U of UT and the next header is read one byte
    // late.
    const Case cases[] = {
        {"no extra field", "", D, D, D},
        {"write only", UtBlock(1, {w}), D, D, W},
        {"access only", UtBlock(2, {a}), D, A, D},
        {"all three in order", UtBlock(7, {w, a, c}), C, A, W},
        {"write and creation", UtBlock(5, {w, c}), C, D, W},
        {"after another block", other + UtBlock(3, {w, a}), D, A, W},
        {"flagged time outside the block", UtBlock(3, {w, a}, 5), D, D, W},
        {"block larger than the field", UtBlock(7, {w}, 13), D, D, W},
        {"only the first UT block counts", UtBlock(1, {w}) + UtBlock(2, {a}), D, D, W},
        {"fewer than 5 bytes left", other + "UT\x01", D, D, D},
        {"other block runs past the end", ExtraBlock(0x0001, "abc").substr(0, 6) + UtBlock(1, {w}), D, D, D},
        {"flags but no counts", UtBlock(7, {}), D, D, D},
    };
    for (const Case& k : cases) {
        // The size travels with the pointer because the field holds zero bytes and cannot be
        // measured as a C string.
        const FileTimes t = MemberTimes(
            dos, std::span(reinterpret_cast<const std::uint8_t*>(k.extra.data()), k.extra.size()));
        EXPECT_EQ(t.creation, k.creation) << k.what;
        EXPECT_EQ(t.lastAccess, k.access) << k.what;
        EXPECT_EQ(t.lastWrite, k.write) << k.what;
    }
}

TEST(FileTimes, UnixSecondsAreSignedAndExact) {
    EXPECT_EQ(UnixSecondsToTime(0), 116444736000000000ull);
    // One second is 10,000,000 ticks; read as unsigned, -1 would land in 2106.
    EXPECT_EQ(UnixSecondsToTime(-1), 116444735990000000ull);
    EXPECT_EQ(UnixSecondsToTime(0x7FFFFFFF), 137919572470000000ull);
}

TEST(MemberNames, AcceptedNamesDecodeByCharacter) {
    struct Case {
        std::string bytes;
        bool utf8;
        Text expected;
    };
    const Case cases[] = {
        {"patch.xp3", false, L"patch.xp3"},
        {"data/sub/a.txt", false, L"data/sub/a.txt"},
        {"\x81\x5C", false, L"\u4E57"},                      // 乗: trail byte 0x5C stays inside
        {"\x81\x5C/\x81\x5C.txt", false, L"\u4E57/\u4E57.txt"},
        {"\xD6\xD0\xCE\xC4.txt", false, L"\u4E2D\u6587.txt"},  // 中文 in GBK
        {"\xE4\xB8\xAD\xE6\x96\x87.txt", true, L"\u4E2D\u6587.txt"},  // 中文 in UTF-8, flag 11
        {"./a.txt", false, L"./a.txt"},
        {"a..b/..c/d..", false, L"a..b/..c/d.."},
        {"CONFIG.SYS", false, L"CONFIG.SYS"},
        {"COM10", false, L"COM10"},
        {"LPT0.txt", false, L"LPT0.txt"},
        {"console", false, L"console"},
        {std::string(3, 'a') + "/" + std::string(255, 'b'), false, Text(3, L'a') + L"/" + Text(255, L'b')},
    };
    for (const Case& c : cases) {
        Text name;
        EXPECT_EQ(DecodeMemberName(c.bytes, c.utf8, name), NameVerdict::Accepted) << c.bytes;
        EXPECT_EQ(name, c.expected) << c.bytes;
    }
}

TEST(MemberNames, RefusedNames) {
    struct Case {
        std::string bytes;
        bool utf8;
        NameVerdict verdict;
    };
    const Case cases[] = {
        {"", false, NameVerdict::Empty},
        {std::string(260, 'a'), false, NameVerdict::TooLong},
        {std::string(65535, 'a'), false, NameVerdict::TooLong},
        {std::string("a\0b", 3), false, NameVerdict::EmbeddedNul},
        {std::string(256, 'a'), false, NameVerdict::LevelTooLong},
        {"d/" + std::string(256, 'a'), false, NameVerdict::LevelTooLong},
        {"abc\x81", false, NameVerdict::BadEncoding},   // lead byte with no trail
        {"\x81\x20.txt", false, NameVerdict::BadEncoding},
        {"\xFF\xFF", false, NameVerdict::BadEncoding},
        {"\xD6\xD0\xCE\xC4.txt", true, NameVerdict::BadEncoding},  // GBK bytes flagged as UTF-8
        {"\xC0\xAF", true, NameVerdict::BadEncoding},              // overlong "/"
        {"..", false, NameVerdict::ParentLevel},
        {"../x", false, NameVerdict::ParentLevel},
        {"a/../../x", false, NameVerdict::ParentLevel},
        {"..\\x", false, NameVerdict::ParentLevel},
        {"a\\..", false, NameVerdict::ParentLevel},
        {"a/.. /b", false, NameVerdict::ParentLevel},
        {"a/.../b", false, NameVerdict::ParentLevel},
        {"C:x", false, NameVerdict::Colon},
        {"C:/Windows/x", false, NameVerdict::Colon},
        {"a.txt:stream", false, NameVerdict::Colon},
        {"a.txt::$DATA", false, NameVerdict::Colon},
        {"CON", false, NameVerdict::DeviceName},
        {"con.txt", false, NameVerdict::DeviceName},
        {"sub/Prn", false, NameVerdict::DeviceName},
        {"aux.tar.gz", false, NameVerdict::DeviceName},
        {"NUL/x.txt", false, NameVerdict::DeviceName},
        {"nul .txt", false, NameVerdict::DeviceName},
        {"COM1", false, NameVerdict::DeviceName},
        {"com9.log", false, NameVerdict::DeviceName},
        {"LPT1", false, NameVerdict::DeviceName},
        {"lpt9.x", false, NameVerdict::DeviceName},
        {"COM\xC2\xB9", true, NameVerdict::DeviceName},  // COM¹
        {"CONOUT$", false, NameVerdict::DeviceName},
    };
    for (const Case& c : cases) {
        Text name;
        EXPECT_EQ(DecodeMemberName(c.bytes, c.utf8, name), c.verdict) << c.bytes.substr(0, 40);
    }
}

// Slashes in the name become backslashes, while the folder is kept as given.
TEST(MemberNames, OutputPathAddsOneBackslash) {
    struct Case {
        Text folder, name, expected;
    };
    const Case cases[] = {
        {L"C:\\game", L"patch.xp3", L"C:\\game\\patch.xp3"},
        {L"C:\\game\\", L"patch.xp3", L"C:\\game\\patch.xp3"},
        {L"C:\\", L"patch.xp3", L"C:\\patch.xp3"},
        {L"C:\\\u4E57", L"a", L"C:\\\u4E57\\a"},  // last character ends in byte 0x5C in GBK
        {L"C:/game/", L"a", L"C:/game/\\a"},     // only a backslash counts
        {L"C:\\game", L"data/sub/a.txt", L"C:\\game\\data\\sub\\a.txt"},
        {L"C:\\game", L"data\\a.txt", L"C:\\game\\data\\a.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(OutputPath(c.folder, c.name), c.expected);
}

// The match ignores case and must end at a level boundary: C:\gamex starts with the text C:\game
// but is not inside it. mayEqual decides whether the folder itself counts.
TEST(MemberNames, InsideFolder) {
    struct Case {
        Text full, folder;
        bool mayEqual, inside;
    };
    const Case cases[] = {
        {L"C:\\game\\a", L"C:\\game", false, true},
        {L"C:\\GAME\\a", L"C:\\game", false, true},
        {L"C:\\game\\a", L"C:\\game\\", false, true},
        {L"C:\\a", L"C:\\", false, true},
        {L"C:\\game", L"C:\\game", false, false},
        {L"C:\\game", L"C:\\game", true, true},
        {L"C:\\game\\", L"C:\\game", true, true},
        {L"C:\\gamex\\a", L"C:\\game", false, false},
        {L"C:\\other\\a", L"C:\\game", false, false},
        {L"\\\\.\\CON", L"C:\\game", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideFolder(c.full, c.folder, c.mayEqual), c.inside) << ToUtf8(c.full) << " in " << ToUtf8(c.folder);
}
TEST(LongPaths, OnlyPathsThatMayOverflowTheLimitTakeTheLongForm) {
    // 253 units, long enough for the prefix on length alone, so rows built on it that expect no
    // change test another rule. The prefix switches off Windows' path clean-up, and a dot level,
    // trailing dot or space, forward slash or doubled separator would then be taken literally.
    const Text deep = L"C:\\" + Text(250, L'x');
    const Text share = L"\\\\server\\share\\" + Text(250, L'x');
    struct Case {
        const char* name;
        Text path;
        Text want;
    } cases[] = {
        {"short", L"C:\\game\\a.txt", L"C:\\game\\a.txt"},
        {"one below the folder limit", L"C:\\" + Text(244, L'x'), L"C:\\" + Text(244, L'x')},
        {"at the folder limit", L"C:\\" + Text(245, L'x'), L"\\\\?\\C:\\" + Text(245, L'x')},
        {"long on a drive", deep, L"\\\\?\\" + deep},
        {"long with a trailing separator", deep + L"\\", L"\\\\?\\" + deep + L"\\"},
        {"long on a share", share, L"\\\\?\\UNC\\server\\share\\" + Text(250, L'x')},
        {"already long", L"\\\\?\\" + deep, L"\\\\?\\" + deep},
        {"relative", Text(260, L'x'), Text(260, L'x')},
        {"with a dot level", deep + L"\\.\\a", deep + L"\\.\\a"},
        {"with a trailing dot", deep + L".", deep + L"."},
        {"with a trailing space", deep + L" \\a", deep + L" \\a"},
        {"with a forward slash", deep + L"/a", deep + L"/a"},
        {"with a doubled separator", deep + L"\\\\a", deep + L"\\\\a"},
        {"a device path", L"\\\\.\\" + Text(250, L'x'), L"\\\\.\\" + Text(250, L'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(LongPathForm(c.path), c.want) << c.name;
}

// Windows' limits count UTF-16 units, and a character outside the BMP takes two of them.
TEST(LongPaths, TheLimitCountsUtf16Units) {
    // GTEST_SKIP returns from the test. With a wider wchar_t the first path would measure 125
    // units instead of 247.
    if constexpr (sizeof(wchar_t) != 2) GTEST_SKIP() << "a wchar_t holds a whole character here";
    Text below, at;
    for (int i = 0; i < 122; ++i) below += L"\U0001F600";  // 3 + 244 units
    at = below + L"\U0001F600";                             // 3 + 246 units
    EXPECT_EQ(LongPathForm(L"C:\\" + below), L"C:\\" + below);
    // 249 units with the drive, past the longest plain length of 247; a count by characters would
    // see 126 and leave the path alone.
    EXPECT_EQ(LongPathForm(L"C:\\" + at), L"\\\\?\\C:\\" + at);
}

}  // namespace
