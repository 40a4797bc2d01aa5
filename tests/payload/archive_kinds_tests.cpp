// Archives as other tools make them, one per kind, each with what the walk makes of it
// and the reason the player is given: the kinds the walk takes (ZIP64, Unicode path
// fields, folders written with a backslash) and, for each it refuses, whose fault it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <zlib.h>

#include "payload/extract/archive_walk.h"
#include "payload/extract/memory_file_system.h"
#include "payload/install/problem.h"
#include "payload/zip/member_stream.h"
#include "payload/zip/zip_builder.h"
#include "tests/payload/recording.h"

namespace {
const Text kArchive = L"C:\\setup\\database.bin";
const Text kGame = L"C:\\game";

// One walk and what it left behind: fs is kept so that a test can look at the files written even
// after a refusal.
struct KindRun {
    WalkResult result = WalkResult::Failed;
    RefusedName refused;
    Problem problem;
    std::unique_ptr<MemoryFileSystem> fs = std::make_unique<MemoryFileSystem>();
};

KindRun WalkArchive(const std::string& archive) {
    KindRun run;
    run.fs->AddFolder(kGame);
    run.fs->AddArchive(kArchive, archive);
    RecordingSink sink;
    WalkOptions options;
    // The walk writes the refused member here, and ProblemOfWalk below turns it into the cause and
    // the names given to the player, so it has to be connected before RunExtraction.
    options.refusedName = &run.refused;
    run.result = RunExtraction(*run.fs, sink, kArchive, kGame, options);
    run.problem = ProblemOfWalk(run.result, run.refused, {});
    return run;
}

// "(none)" stands for a missing node or a folder, so a file of no bytes, which gives an empty
// string, can be told from a file that is not there.
std::string FileIn(const KindRun& run, const Text& name) {
    const MemoryFileSystem::Node* node = run.fs->Find(kGame + L"\\" + name);
    return node && !node->folder ? node->bytes : "(none)";
}

bool FolderIn(const KindRun& run, const Text& name) {
    const MemoryFileSystem::Node* node = run.fs->Find(kGame + L"\\" + name);
    return node && node->folder;
}

ZipEntry With(ZipEntry entry, const std::function<void(ZipEntry&)>& change) {
    change(entry);
    return entry;
}

// Bit 11 of the flags says that the name is UTF-8. Without it the stored bytes are read as GBK,
// unless a Unicode path field applies.
ZipEntry Utf8(ZipEntry entry) {
    entry.flags |= 0x0800;
    return entry;
}

ZipEntry Zip64(ZipEntry entry) {
    entry.zip64 = true;
    return entry;
}

const ZipEntry kPatch = FileEntry("patch.xp3", "translated scenario");

// Refused archives: the reason the player is given, and the member names in it.
TEST(ArchiveKinds, EachRefusalSaysWhoseItIs) {
    ZipEntry encrypted = FileEntry("data/secret.ks", "x");
    encrypted.flags |= 0x0001;
    ZipEntry aes = FileEntry("data/aes.ks", "x");
    // Method 99 is ZIP's mark for AES encryption. It has to be reported as an encrypted member,
    // not as a method that cannot be read, which is the answer for bzip2 (method 12) below.
    aes.method = 99;
    aes.storedBytes = "ciphertext";
    ZipEntry bzip2 = FileEntry("data/b.ks", "x");
    bzip2.method = 12;
    bzip2.storedBytes = "BZh91AY&SY";
    ZipEntry damaged = FileEntry("data/text.ks", "x");
    damaged.crc = 0x12345678;
    // The source of the cut archives. Taking 10 bytes off leaves 12 of the 22-byte end record.
    // Taking off 22 + 55 removes the end record and the whole central directory: a 46-byte header
    // and the 9 bytes of "patch.xp3".
    const std::string good = BuildZip({kPatch});
    const std::string withComment = BuildZip({}, ZipLayout{.comment = std::string(20, 'c')});

    struct Case {
        const char* what;
        std::string archive;
        Cause failure;
        // Empty when the message names no member. A clash gives both names as stored, the earlier
        // one first, with a line break between them. Long names are cut: "d/" and 258 letters
        // become "d/" and 98 letters, 100 characters in all, then an ellipsis.
        Text path;  // what the message names
    } cases[] = {
        // Damaged: downloading again helps.
        {"a bad CRC-32", BuildZip({kPatch, damaged}), Cause::ArchiveDamaged, L""},
        {"cut short", good.substr(0, good.size() - 10), Cause::ArchiveDamaged, L""},
        {"the first piece of a split archive", "PK\x07\x08" + good.substr(0, good.size() - 22 - 55),
         Cause::ArchiveDamaged, L""},
        {"the last piece of a split archive", BuildZip({kPatch}, ZipLayout{.diskNumber = 1, .centralDisk = 1}),
         Cause::ArchiveDamaged, L""},
        {"a name that is no GBK", BuildZip({kPatch, FileEntry("bad\x81", "x")}), Cause::ArchiveDamaged, L""},
        // Whole, but not a kind the installer takes.
        {"a password", BuildZip({kPatch, encrypted}), Cause::EncryptedMember, L"data/secret.ks"},
        {"AES", BuildZip({kPatch, aes}), Cause::EncryptedMember, L"data/aes.ks"},
        {"bzip2", BuildZip({kPatch, bzip2}), Cause::MethodNotRead, L"data/b.ks"},
        {"a self-extracting program in front", "MZ" + NoiseBytes(3000, 4) + good, Cause::DataInFront, L""},
        {"data in front that starts like a member", std::string("PK\x03\x04") + std::string(60, '\x01') + good,
         Cause::DataInFront, L""},
        {"no members", BuildZip({}), Cause::NoMembers, L""},
        {"no members, with a comment", withComment, Cause::NoMembers, L""},
        // Clashes inside the archive: both members named.
        {"a file and a folder of one name", BuildZip({kPatch, FileEntry("data", "x"), FileEntry("data/a.ks", "a")}),
         Cause::NameClash, L"data\r\ndata/a.ks"},
        {"a folder member and a file of its name", BuildZip({kPatch, FolderEntry("Data/"), FileEntry("data", "x")}),
         Cause::NameClash, L"Data/\r\ndata"},
        {"names that differ in case only", BuildZip({kPatch, FileEntry("Readme.txt", "1"), FileEntry("README.TXT", "2")}),
         Cause::SameFileTwice, L"Readme.txt\r\nREADME.TXT"},
        {"non-ASCII names that differ in case only",
         BuildZip({kPatch, Utf8(FileEntry("\xC3\x84rger.txt", "1")), Utf8(FileEntry("\xC3\xA4rger.txt", "2"))}),
         Cause::SameFileTwice, L"\u00C4rger.txt\r\n\u00E4rger.txt"},
        {"a trailing dot Windows drops", BuildZip({kPatch, FileEntry("a.txt.", "1"), FileEntry("a.txt", "2")}),
         Cause::SameFileTwice, L"a.txt.\r\na.txt"},
        {"a folder that differs in case, and a file in each",
         BuildZip({kPatch, FileEntry("Data/a.ks", "1"), FileEntry("DATA/A.KS", "2")}), Cause::SameFileTwice,
         L"Data/a.ks\r\nDATA/A.KS"},
        {"one name twice", BuildZip({kPatch, FileEntry("a.txt", "1"), FileEntry("a.txt", "2")}),
         Cause::SameFileTwice, L"a.txt\r\na.txt"},
        // Names Windows cannot hold: the member named, never "damaged".
        {"a NUL", BuildZip({kPatch, FileEntry(std::string("a\0b.txt", 7), "x")}), Cause::BadMemberName,
         L"a<NUL>b.txt"},
        {"an empty name", BuildZip({kPatch, FileEntry("", "x")}), Cause::BadMemberName, L""},
        {"260 bytes", BuildZip({kPatch, FileEntry("d/" + std::string(258, 'n'), "x")}), Cause::BadMemberName,
         L"d/" + Text(98, L'n') + L"\u2026"},
        {"a level of 256 characters", BuildZip({kPatch, FileEntry("d/" + std::string(256, 'n'), "x")}),
         Cause::BadMemberName, L"d/" + Text(98, L'n') + L"\u2026"},
        {"a device name", BuildZip({kPatch, FileEntry("data/aux.txt", "x")}), Cause::BadMemberName,
         L"data/aux.txt"},
        {"a character Windows refuses", BuildZip({kPatch, FileEntry("what?.txt", "x")}), Cause::BadMemberName,
         L"what?.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KindRun run = WalkArchive(c.archive);
        EXPECT_EQ(run.result, WalkResult::Failed);
        EXPECT_EQ(run.problem.cause, c.failure);
        EXPECT_EQ(ToUtf8(run.problem.path), ToUtf8(c.path));
    }
}

// A clash is refused at its later member, before anything of it is written.
TEST(ArchiveKinds, AClashStopsTheWalkAtItsSecondMember) {
    // b.txt lies between the two names that clash. Finding it written, and a.txt still holding
    // "1", shows that the walk went member by member and stopped at A.TXT without overwriting.
    const KindRun run = WalkArchive(BuildZip({kPatch, FileEntry("a.txt", "1"), FileEntry("b.txt", "b"), FileEntry("A.TXT", "2")}));
    EXPECT_EQ(run.result, WalkResult::Failed);
    EXPECT_EQ(run.refused.refusal, Refusal::SameName);
    EXPECT_EQ(FileIn(run, L"b.txt"), "b");
    EXPECT_EQ(FileIn(run, L"a.txt"), "1");
}

// The backslash at the end is what makes the folder, but it has to be looked for by character, not
// by byte. In 81 5C 5C the first 5C is the second half of a GBK character and the last is a real
// backslash, so this is a folder; x 81 5C ends in the second half of a character and is a file.
TEST(ArchiveKinds, FoldersWrittenWithABackslash) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::vector<Text> folders;
        std::vector<std::pair<Text, std::string>> files;
    } cases[] = {
        // .NET writes folders so, with no directory attributes.
        {"an empty folder", {kPatch, With(FileEntry("emptydir\\", "", 0), [](ZipEntry& e) { e.externalAttributes = 0; })},
         {L"emptydir"}, {}},
        {"a folder, then a file in it", {kPatch, FileEntry("d\\", "", 0), FileEntry("d\\a.txt", "a")}, {L"d"},
         {{L"d\\a.txt", "a"}}},
        {"a GBK folder whose last character ends in 0x5C", {kPatch, FileEntry("\x81\x5C\\", "", 0)}, {L"\u4E57"}, {}},
        {"a GBK file whose last character ends in 0x5C", {kPatch, FileEntry("x\x81\x5C", "f")}, {},
         {{L"x\u4E57", "f"}}},
        {"a UTF-8 folder", {kPatch, Utf8(FileEntry("\xE4\xB8\xAD\\", "", 0))}, {L"\u4E2D"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KindRun run = WalkArchive(BuildZip(c.entries));
        EXPECT_EQ(run.result, WalkResult::Finished);
        for (const Text& folder : c.folders) EXPECT_TRUE(FolderIn(run, folder)) << ToUtf8(folder);
        for (const auto& [name, bytes] : c.files) EXPECT_EQ(FileIn(run, name), bytes) << ToUtf8(name);
    }
}

// A Unicode path field holds a version, the CRC-32 of the stored name it was made for and the
// UTF-8 name. It replaces the stored name when the version is known and the CRC-32 matches;
// otherwise the stored name is decoded as usual.
TEST(ArchiveKinds, UnicodePathFieldIsTakenWhenItMatchesTheStoredName) {
    const std::string gbk = "\xD6\xD0\xCE\xC4.txt";      // 中文.txt in GBK
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";  // the same in UTF-8
    // 84 followed by a dot is no GBK character, so the expected name can come from the field
    // alone.
    const std::string cp437 = "\x84.txt";              // what a Western tool stored
    struct Case {
        const char* what;
        ZipEntry entry;
        Text expected;
    } cases[] = {
        {"in the central extra field", With(FileEntry(cp437, "u"), [&](ZipEntry& e) {
             e.centralExtra = UnicodePathBlock(utf8, cp437);
         }), L"\u4E2D\u6587.txt"},
        {"in the local extra field only", With(FileEntry(cp437, "u"), [&](ZipEntry& e) {
             e.localExtra = UnicodePathBlock(utf8, cp437);
         }), L"\u4E2D\u6587.txt"},
        // Renamed by a tool that left the field alone: the stored name is the one meant.
        {"made for another stored name", With(FileEntry(gbk, "u"), [&](ZipEntry& e) {
             e.centralExtra = UnicodePathBlock("other.txt", "other.txt");
         }), L"\u4E2D\u6587.txt"},
        {"of a version not known", With(FileEntry(gbk, "u"), [&](ZipEntry& e) {
             e.centralExtra = UnicodePathBlock("other.txt", gbk);
             // Byte 4 is the version, after a two-byte id and a two-byte length. The CRC-32 does
             // match here, so the version alone must rule the field out.
             e.centralExtra[4] = 2;
         }), L"\u4E2D\u6587.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KindRun run = WalkArchive(BuildZip({kPatch, c.entry}));
        EXPECT_EQ(run.result, WalkResult::Finished);
        EXPECT_EQ(FileIn(run, c.expected), "u");
    }
}

// ZIP64 as streaming writers make it, small enough to hold: the same files, byte for byte.
TEST(ArchiveKinds, Zip64ArchivesInstall) {
    const std::string big = NoiseBytes(70000, 9);
    const std::vector<ZipEntry> members = {Zip64(kPatch), FolderEntry("data/"), Zip64(FileEntry("data/big.bin", big, 0)),
                                           FileEntry("data/plain.txt", "plain")};
    // The local sizes of a streamed member must not be held against the central ones. Bit 3 makes
    // the difference: the local size that disagrees in Zip64RecordsThatDisagreeAreDamage is given
    // without setting that bit, and is refused.
    ZipEntry streamed = Zip64(FileEntry("data/streamed.ks", "streamed"));
    streamed.flags |= 0x0008;  // sizes in a data descriptor; the local ZIP64 block holds zeros
    streamed.localZip64Uncompressed = 0;
    struct Case {
        const char* what;
        std::string archive;
    } cases[] = {
        {"ZIP64 entries, ordinary end record", BuildZip(members)},
        {"ZIP64 end record, all-ones ordinary fields", BuildZip(members, ZipLayout{.zip64 = true})},
        {"ZIP64 end record, ordinary fields that fit", BuildZip(members, ZipLayout{.zip64 = true, .zip64Markers = false})},
        {"only the end records in ZIP64 form",
         BuildZip({kPatch, FolderEntry("data/"), FileEntry("data/big.bin", big, 0), FileEntry("data/plain.txt", "plain")},
                  ZipLayout{.zip64 = true})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KindRun run = WalkArchive(c.archive);
        EXPECT_EQ(run.result, WalkResult::Finished);
        EXPECT_EQ(FileIn(run, L"patch.xp3"), "translated scenario");
        EXPECT_TRUE(FolderIn(run, L"data"));
        EXPECT_TRUE(FileIn(run, L"data\\big.bin") == big);
        EXPECT_EQ(FileIn(run, L"data\\plain.txt"), "plain");
    }
    const KindRun run = WalkArchive(BuildZip({kPatch, streamed}, ZipLayout{.zip64 = true}));
    EXPECT_EQ(run.result, WalkResult::Finished);
    EXPECT_EQ(FileIn(run, L"data\\streamed.ks"), "streamed");
}

// minizip takes the last locator signature it finds for the locator, wherever it lies:
// one in the archive's comment (or a member's name) must not make a plain archive ZIP64,
// nor stand in for a ZIP64 archive's own.
TEST(ArchiveKinds, LocatorSignaturesOutsideTheEndRecordsAreNoLocators) {
    const auto le = [](std::uint64_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    for (const bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "ZIP64" : "plain");
        // A ZIP64 record of 7 members and a locator pointing at it, in the comment.
        const std::uint64_t commentAt = BuildZip({kPatch}, ZipLayout{.zip64 = zip64}).size();
        // A well-formed record of 56 bytes; its length field holds 44, as it leaves out the
        // signature and itself, 12 bytes. It claims 7 members where the archive has 1, so
        // believing it would give a wrong count.
        const std::string record = le(0x06064B50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 8) + le(7, 8) +
                                   le(7, 8) + le(46, 8) + le(0, 8);
        // 20 bytes: signature, disk, the offset of the record above and a count of one disk. The
        // record opens the comment, so commentAt is where it lies.
        const std::string locator = le(0x07064B50, 4) + le(0, 4) + le(commentAt, 8) + le(1, 4);
        const KindRun run = WalkArchive(BuildZip({kPatch}, ZipLayout{.comment = record + locator, .zip64 = zip64}));
        EXPECT_EQ(run.result, WalkResult::Finished);
        EXPECT_EQ(FileIn(run, L"patch.xp3"), "translated scenario");
    }
}

// A locator that counts no disks, as some writers write it, is taken.
TEST(ArchiveKinds, ALocatorOfNoDisksIsTaken) {
    std::string archive = BuildZip({kPatch}, ZipLayout{.zip64 = true});
    // With no comment, the 22-byte end record is last and the locator lies right before it, ending
    // in a four-byte count of disks. This is that count's lowest byte, so a count of 1 becomes 0.
    archive[archive.size() - 22 - 4] = 0;  // the locator's count of disks
    const KindRun run = WalkArchive(archive);
    EXPECT_EQ(run.result, WalkResult::Finished);
    EXPECT_EQ(FileIn(run, L"patch.xp3"), "translated scenario");
}

TEST(ArchiveKinds, Zip64RecordsThatDisagreeAreDamage) {
    const std::vector<ZipEntry> one = {kPatch};
    ZipEntry localSays = Zip64(FileEntry("a.txt", "alpha"));
    localSays.localZip64Uncompressed = 6;
    ZipEntry noBlock = FileEntry("a.txt", "alpha");
    // All ones means that the real size is in a ZIP64 block, and this entry has none, so its size
    // cannot be known.
    noBlock.compressedSize = noBlock.uncompressedSize = 0xFFFFFFFF;
    // A field of the ordinary end record may hold all ones and leave the value to the ZIP64
    // record; another value has to agree with it. So 0 members against 1 is damage, although both
    // numbers would fit the ordinary field.
    struct Case {
        const char* what;
        std::string archive;
    } cases[] = {
        // The ordinary record says no member, the ZIP64 one says one.
        {"0 members and 1", BuildZip(one, ZipLayout{.entriesOnDisk = 0, .totalEntries = 0, .zip64 = true})},
        {"counts that fit but differ",
         BuildZip(one, ZipLayout{.entriesOnDisk = 2, .totalEntries = 2, .zip64 = true})},
        {"a central directory size that differs", BuildZip(one, ZipLayout{.centralSize = 10, .zip64 = true})},
        {"a central directory offset that differs", BuildZip(one, ZipLayout{.centralOffset = 1, .zip64 = true})},
        {"the ZIP64 counts more than the directory holds", BuildZip(one, ZipLayout{.zip64 = true, .zip64Entries = 2})},
        {"local ZIP64 sizes that differ from the central ones", BuildZip({kPatch, localSays})},
        {"all-ones sizes with no ZIP64 block", BuildZip({kPatch, noBlock})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KindRun run = WalkArchive(c.archive);
        EXPECT_EQ(run.result, WalkResult::Failed);
        EXPECT_EQ(run.problem.cause, Cause::ArchiveDamaged);
        EXPECT_EQ(FileIn(run, L"a.txt"), "(none)");
    }
}

// An archive of one stored member over 4 GiB whose bytes are made as they are read: the
// headers from the project's writer, the member's bytes a repeated block.
class GeneratedArchive final : public ArchiveSource {
public:
    static constexpr std::size_t kBlock = 64 * 1024;
    // headers is the archive with the member's bytes left out, and holeAt is where they belong.
    // Offsets inside its records must already count the hole, as the reader uses them against the
    // full size.
    GeneratedArchive(std::string headers, std::uint64_t holeAt, std::uint64_t holeSize)
        : headers_(std::move(headers)), holeAt_(holeAt), holeSize_(holeSize), block_(NoiseBytes(kBlock, 5)) {}

    std::uint64_t Size() const override { return headers_.size() + holeSize_; }
    // Fills the buffer from up to three stretches: headers before the hole, the repeated block,
    // headers after it. A read that crosses a border takes another turn of the loop, and each turn
    // copies at least one byte. At the end of the archive it returns fewer bytes than asked, or 0.
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        auto* out = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < size && offset + done < Size()) {
            const std::uint64_t at = offset + done;
            std::size_t n;
            if (at < holeAt_) {
                n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, holeAt_ - at));
                std::memcpy(out + done, headers_.data() + at, n);
            } else if (at < holeAt_ + holeSize_) {
                // The hole repeats the block, so offset 65,546 in the hole is offset 10 in the
                // block. A copy ends at the request, the end of the block or the end of the hole,
                // whichever is nearest.
                const std::size_t inBlock = static_cast<std::size_t>((at - holeAt_) % kBlock);
                n = static_cast<std::size_t>(
                    std::min<std::uint64_t>({size - done, kBlock - inBlock, holeAt_ + holeSize_ - at}));
                std::memcpy(out + done, block_.data() + inBlock, n);
            } else {
                // headers_ has no hole in it, so offsets past the hole move back by its size. With
                // the hole at 58, archive offset 58 + holeSize_ is offset 58 in headers_.
                const std::uint64_t from = at - holeSize_;
                n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, headers_.size() - from));
                std::memcpy(out + done, headers_.data() + from, n);
            }
            done += n;
        }
        return static_cast<std::ptrdiff_t>(done);
    }

    // The CRC-32 of the member's bytes, block by block without reading them.
    [[nodiscard]] std::uint32_t HoleCrc() const {
        const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(block_.data()), kBlock);
        uLong crc = 0;
        std::uint64_t left = holeSize_;
        // crc32_combine joins two checksums, given the length of the second part. 4 GiB + 12,345
        // bytes take 65,536 turns, and the rest is the first 12,345 bytes of the block; a rest of
        // 0 leaves the checksum as it is.
        for (; left >= kBlock; left -= kBlock) crc = crc32_combine(crc, blockCrc, kBlock);
        return static_cast<std::uint32_t>(
            crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(block_.data()), static_cast<uInt>(left)),
                            static_cast<z_off_t>(left)));
    }

private:
    std::string headers_;
    std::uint64_t holeAt_;
    std::uint64_t holeSize_;
    std::string block_;
};

// Takes every byte, keeps none: sums them as the writer would check them.
class Discarding final : public MemberConsumer {
public:
    std::uint64_t bytes = 0;
    std::uint32_t crc = 0;
    std::uint64_t declared = 0;
    // Starts as a failure, like walkedToEnd, so a stream that never calls End or Ended cannot pass
    // the test.
    DecodeResult decoded = DecodeResult::ReadError;
    bool walkedToEnd = false;

    bool Member(const MemberInfo& member) override {
        declared = member.uncompressedSize;
        return true;
    }
    bool Piece(const std::uint8_t* data, std::size_t size) override {
        // zlib's crc32 continues from the value of the pieces before it, and 0 is its starting
        // value, so the sizes of the pieces do not change the result.
        crc = static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
        bytes += size;
        return true;
    }
    bool End(DecodeResult result) override {
        decoded = result;
        return true;
    }
    void Ended(bool toEnd) override { walkedToEnd = toEnd; }
};

TEST(ArchiveKinds, AMemberOver4GiBIsStreamedWhole) {
    // Just over 2^32, so a size or count held in 32 bits would wrap to 12,345 and fail the
    // comparisons below.
    constexpr std::uint64_t kSize = (std::uint64_t{1} << 32) + 12345;
    ZipEntry member = Zip64(FileEntry("huge.bin", "", 0));
    member.hole = kSize;
    // The bytes go just after the local header: its 30 bytes, the name and the ZIP64 block.
    const std::uint64_t holeAt = 30 + member.name.size() + 20;
    // Has to be set before BuildZip writes it into the headers. The block is made from the same
    // arguments in each GeneratedArchive, so one with no headers gives the checksum of the real
    // source.
    member.crc = GeneratedArchive("", 0, kSize).HoleCrc();
    GeneratedArchive source(BuildZip({member}, ZipLayout{.zip64 = true}), holeAt, kSize);

    const auto zip = ZipReader::Open(source);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->EntryCount(), 1u);
    Discarding consumer;
    StreamMembers(*zip, source, 1, consumer, true);
    EXPECT_EQ(consumer.declared, kSize);
    EXPECT_EQ(consumer.bytes, kSize);
    EXPECT_EQ(consumer.decoded, DecodeResult::Whole);
    EXPECT_EQ(consumer.crc, member.crc);
    EXPECT_TRUE(consumer.walkedToEnd);
}

}  // namespace
