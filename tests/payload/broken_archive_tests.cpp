// Damaged archives made from one good archive: cut short, single bytes flipped in each
// header field and in deflated data, counts and sizes that lie, junk around it.
// Each must end with the result and events a damaged archive gives, and nothing may be
// written outside the target folder. CTest's timeout bounds every run.
#include <gtest/gtest.h>

#include <functional>

#include "payload/zip/little_endian.h"
#include "tests/payload/extract_support.h"
#include "payload/zip/zip_builder.h"

namespace {
using Events = std::vector<std::int32_t>;
const Events kAllFour = {0, 25, 50, 75, 100};

std::string Text2000() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of the scenario\n";
    return text;
}

// a.txt stored, b.txt deflated, a folder, and a stored file in it.
std::vector<ZipEntry> GoodEntries() {
    return {FileEntry("a.txt", "alpha", 0), FileEntry("b.txt", Text2000(), 8), FolderEntry("sub/"),
            FileEntry("sub/c.txt", "gamma", 0)};
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
    return ::Le32(reinterpret_cast<const std::uint8_t*>(s.data() + at));
}

// Where the parts of the good archive lie.
struct Layout {
    std::string bytes = BuildZip(GoodEntries());
    std::size_t end = bytes.size() - 22;                 // end record
    std::size_t central = Le32(bytes, end + 16);         // first central entry
    std::size_t central1 = central + 46 + 5;             // b.txt's central entry
    std::size_t local1 = Le32(bytes, central1 + 42);     // b.txt's local header
    std::size_t data1 = local1 + 30 + 5;                 // b.txt's deflated data
    std::size_t data1Size = Le32(bytes, central1 + 20);
};

std::string Flip(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
    return bytes;
}

struct Case {
    std::string what;
    std::string archive;
    std::int32_t result;
    Events events;
    std::vector<Text> present = {};
    std::vector<Text> absent = {};
};

void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const Text target = root / L"game";
    WriteTestFile(root / L"database.bin", c.archive);
    const Outcome outcome = ExtractOnDisk(root / L"database.bin", target);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.events, c.events);
    for (const Text& name : c.present) EXPECT_TRUE(PathExists(target + L"\\" + name)) << ToUtf8(name);
    for (const Text& name : c.absent) EXPECT_FALSE(PathExists(target + L"\\" + name)) << ToUtf8(name);
    EXPECT_EQ(ListFolder(root.path()), (std::vector<Text>{L"database.bin", L"game"}));
}

TEST(BrokenArchive, TruncatedAnywhereIsRefusedBeforeAnythingIsWritten) {
    const Layout g;
    const std::pair<const char*, std::size_t> cuts[] = {
        {"inside the first local header", 20},
        {"just past the archive test", 33},
        {"inside b.txt's local header", g.local1 + 12},
        {"inside b.txt's data", g.data1 + g.data1Size / 2},
        {"at the central directory", g.central},
        {"inside the central directory", g.central1 + 20},
        {"inside the end record's signature", g.end + 2},
        {"inside the end record", g.end + 12},
        {"one byte short", g.bytes.size() - 1},
    };
    for (const auto& [what, size] : cuts) Check({what, g.bytes.substr(0, size), 0, {0}, {}, {L"a.txt"}});
}

TEST(BrokenArchive, FlippedHeaderBytes) {
    const Layout g;
    const std::size_t L = g.local1, C = g.central1, E = g.end;
    // b.txt (member 1) can no longer be described: a.txt only, then the final event.
    const Events cut = {0, 100};
    const std::vector<Text> onlyA = {L"a.txt"};
    const std::vector<Text> notB = {L"b.txt", L"sub"};
    const Case cases[] = {
        {"local signature", Flip(g.bytes, L + 0), 0, cut, onlyA, notB},
        {"local version (not compared)", Flip(g.bytes, L + 4), 1, kAllFour, {L"sub\\c.txt"}},
        {"local flags: bit 3 set, sizes no longer compared", Flip(g.bytes, L + 6), 1, kAllFour, {L"sub\\c.txt"}},
        {"local method", Flip(g.bytes, L + 8), 0, cut, onlyA, notB},
        {"local time (the central one counts)", Flip(g.bytes, L + 10), 1, kAllFour, {L"sub\\c.txt"}},
        {"local date", Flip(g.bytes, L + 12), 1, kAllFour, {L"sub\\c.txt"}},
        {"local CRC-32", Flip(g.bytes, L + 14), 0, cut, onlyA, notB},
        {"local compressed size", Flip(g.bytes, L + 18), 0, cut, onlyA, notB},
        {"local uncompressed size", Flip(g.bytes, L + 22), 0, cut, onlyA, notB},
        {"local name length", Flip(g.bytes, L + 26), 0, cut, onlyA, notB},
        // The data now seems to start 255 bytes later, over the next member's header.
        {"local extra length", Flip(g.bytes, L + 28), 0, {100}, {}, {L"a.txt"}},
        {"local name (the central one counts)", Flip(g.bytes, L + 30), 1, kAllFour, {L"b.txt"}},
        {"central signature", Flip(g.bytes, C + 0), 0, cut, onlyA, notB},
        {"central version made by", Flip(g.bytes, C + 4), 1, kAllFour, {L"sub\\c.txt"}},
        {"central version needed", Flip(g.bytes, C + 6), 1, kAllFour, {L"sub\\c.txt"}},
        {"central flags: encrypted", Flip(g.bytes, C + 8), 0, cut, onlyA, notB},
        {"central method", Flip(g.bytes, C + 10), 0, cut, onlyA, notB},
        {"central time", Flip(g.bytes, C + 12), 1, kAllFour, {L"sub\\c.txt"}},
        {"central CRC-32", Flip(g.bytes, C + 16), 0, cut, onlyA, notB},
        {"central compressed size", Flip(g.bytes, C + 20), 0, cut, onlyA, notB},
        {"central uncompressed size", Flip(g.bytes, C + 24), 0, cut, onlyA, notB},
        {"central name length", Flip(g.bytes, C + 28), 0, cut, onlyA, notB},
        // b.txt's extra field now runs past the end of the archive: it cannot be described.
        {"central extra length", Flip(g.bytes, C + 30), 0, cut, onlyA, notB},
        {"central comment length", Flip(g.bytes, C + 32), 0, {0, 50, 100}, {L"a.txt", L"b.txt"}, {L"sub"}},
        {"central disk number (not used)", Flip(g.bytes, C + 34), 1, kAllFour, {L"sub\\c.txt"}},
        {"central internal attributes (not used)", Flip(g.bytes, C + 36), 1, kAllFour, {L"sub\\c.txt"}},
        // 0xFF in the low byte carries the DOS directory bit: b.txt becomes a folder.
        {"central external attributes", Flip(g.bytes, C + 38), 1, kAllFour, {L"b.txt\\", L"sub\\c.txt"}},
        {"central local header offset", Flip(g.bytes, C + 42), 0, cut, onlyA, notB},
        {"central name", Flip(g.bytes, C + 46), 0, cut, onlyA, notB},
        {"end signature", Flip(g.bytes, E + 0), 0, {0}, {}, {L"a.txt"}},
        {"end disk number", Flip(g.bytes, E + 4), 0, {0}, {}, {L"a.txt"}},
        {"end central disk", Flip(g.bytes, E + 6), 0, {0}, {}, {L"a.txt"}},
        {"end entries on this disk", Flip(g.bytes, E + 8), 0, {0}, {}, {L"a.txt"}},
        {"end total entries", Flip(g.bytes, E + 10), 0, {0}, {}, {L"a.txt"}},
        {"end central size", Flip(g.bytes, E + 12), 0, {0}, {}, {L"a.txt"}},
        {"end central offset", Flip(g.bytes, E + 16), 0, {0}, {}, {L"a.txt"}},
        // A comment said to run past the end does not make the directory unusable.
        {"end comment length", Flip(g.bytes, E + 20), 1, kAllFour, {L"sub\\c.txt"}},
    };
    for (const Case& c : cases) Check(c);
}

TEST(BrokenArchive, FlippedDeflatedDataFailsThatMember) {
    const Layout g;
    for (const std::size_t at : {std::size_t{0}, g.data1Size / 4, g.data1Size / 2, g.data1Size * 3 / 4, g.data1Size - 2})
        Check({"flip at " + std::to_string(at) + " of " + std::to_string(g.data1Size), Flip(g.bytes, g.data1 + at), 0,
               {0, 100}, {L"a.txt"}, {L"sub"}});
}

TEST(BrokenArchive, CountsAndSizesThatLie) {
    const auto build = [](const std::function<void(std::vector<ZipEntry>&, ZipLayout&)>& change) {
        std::vector<ZipEntry> entries = GoodEntries();
        ZipLayout layout;
        change(entries, layout);
        return BuildZip(entries, layout);
    };
    const Case cases[] = {
        {"one entry more than the central directory holds",
         build([](auto&, ZipLayout& l) { l.entriesOnDisk = l.totalEntries = 5; }), 0, kAllFour, {L"sub\\c.txt"}},
        // Read to its count: the entry past it is never looked at.
        {"one entry fewer than the central directory holds",
         build([](auto&, ZipLayout& l) { l.entriesOnDisk = l.totalEntries = 3; }), 1, {0, 33, 66, 100}, {L"sub"},
         {L"sub\\c.txt"}},
        {"the two counts disagree", build([](auto&, ZipLayout& l) { l.entriesOnDisk = 3; }), 0, {0}, {}, {L"a.txt"}},
        {"deflated member declared 4 GiB", build([](auto& e, auto&) { e[1].uncompressedSize = 0xFFFFFFFE; }), 0,
         {0, 100}, {L"a.txt"}, {L"sub"}},
        {"last stored member declared 4 GiB",
         build([](auto& e, auto&) { e[3].compressedSize = e[3].uncompressedSize = 0xFFFFFFFE; }), 0, {0, 25, 50, 100},
         {L"b.txt", L"sub"}},
        {"sizes of 0xFFFFFFFF without ZIP64 data",
         build([](auto& e, auto&) { e[1].compressedSize = e[1].uncompressedSize = 0xFFFFFFFF; }), 0, {0, 100},
         {L"a.txt"}, {L"b.txt", L"sub"}},
    };
    for (const Case& c : cases) Check(c);
}

// b.txt's sizes moved into ZIP64 extra fields, as a ZIP64 writer does.
std::string Zip64Archive() {
    std::vector<ZipEntry> entries = GoodEntries();
    ZipEntry& b = entries[1];
    const std::string deflated = Deflate(b.data);
    std::string sizes;
    for (const std::uint64_t v : {std::uint64_t{b.data.size()}, std::uint64_t{deflated.size()}})
        for (int i = 0; i < 8; ++i) sizes += static_cast<char>((v >> (8 * i)) & 0xFF);
    b.storedBytes = deflated;
    b.compressedSize = b.uncompressedSize = 0xFFFFFFFF;
    b.localExtra = b.centralExtra = ExtraBlock(0x0001, sizes);
    return BuildZip(entries);
}

TEST(BrokenArchive, UnsupportedOrDisguised) {
    const Layout g;
    std::string withComment = BuildZip({}, ZipLayout{.comment = std::string(20, 'c')});
    const Case cases[] = {
        // Taken: ZIP64 is read.
        {"ZIP64 sizes", Zip64Archive(), 1, kAllFour, {L"b.txt", L"sub\\c.txt"}},
        {"junk before", NoiseBytes(100, 1) + g.bytes, 0, {0}, {}, {L"a.txt"}},
        // Passes the archive test, and minizip would find the archive after it, as in a
        // self-extracting archive: data in front is refused all the same.
        {"junk before that starts like a local header", std::string("PK\x03\x04") + std::string(60, '\x01') + g.bytes, 0,
         {0}, {}, {L"a.txt"}},
        {"a little junk after", g.bytes + NoiseBytes(100, 2), 1, kAllFour, {L"sub\\c.txt"}},
        {"more junk after than the end record may be from the end", g.bytes + NoiseBytes(70000, 3), 0, {0}, {},
         {L"a.txt"}},
        {"zero members", BuildZip({}), 0, {0}},
        {"zero members, 32 bytes or more", withComment, 0, {0}},
    };
    for (const Case& c : cases) Check(c);
}
}  // namespace
