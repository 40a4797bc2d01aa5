// Writes the fuzzer's seed corpus: one small archive per case of the extraction
// tests, made by the same fixture builder. Usage: make_corpus DIR
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "payload/zip/zip_builder.h"

namespace {
// Builds a fixed set of ZIP archives in memory and writes them out as seed files. Seeds pairs a
// case name with the archive's bytes, and main turns that pair into DIR/name.zip. A faulty case
// starts from a well-formed entry or layout and has a few fields altered before BuildZip joins the
// parts. With and Method12 take their entry by value and hand back the altered copy, so a case can
// stay one expression inside the list.
ZipEntry With(ZipEntry e, const std::function<void(ZipEntry&)>& change) {
    change(e);
    return e;
}

// Only the method number changes, after the entry has been made: the data stays as FileEntry left
// it, so a reader has to refuse on the number and not on the bytes.
ZipEntry Method12(ZipEntry e) {
    e.method = 12;
    return e;
}

// The first of each pair becomes a file name in main, so it must be unique and valid as one: a
// repeated name would overwrite the earlier seed without an error.
std::vector<std::pair<std::string, std::string>> Seeds() {
    const std::string noise = NoiseBytes(20000, 7);
    std::string text;
    // Comes to 5,290 bytes: 600 lines of six fixed characters and 1,690 digits. Being repetitive
    // it deflates well, unlike the noise.
    for (int i = 0; i < 600; ++i) text += "line " + std::to_string(i) + "\n";
    ZipEntry utf8 = FileEntry("\xC3\xA9.txt", "u");
    // Bit 11 declares the name to be UTF-8. The case utf8_bytes_unflagged has the same name bytes
    // without it, so the two differ in how the name must be decoded.
    utf8.flags = 0x800;
    ZipLayout twoDisks, countsDisagree, centralTooLong, comment;
    twoDisks.diskNumber = 1;
    // The archive built with this layout has one member, so the two counts in its end record
    // contradict each other.
    countsDisagree.entriesOnDisk = 2;
    // The directory of the single a.txt needs about 46 + 5 = 51 bytes, so 500 claims far more than
    // is there.
    centralTooLong.centralSize = 500;
    comment.comment = "archive comment";
    std::vector<ZipEntry> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(FileEntry("f" + std::to_string(i), std::to_string(i)));

    // Many cases put a good a.txt ahead of the faulty member, so that the fault sits in the second
    // entry and shows what happens to a member that came before it.
    std::vector<std::pair<std::string, std::string>> seeds = {
        {"only_patch", BuildZip({FileEntry("patch.xp3", "xp3 data")})},
        {"subfolder", BuildZip({FolderEntry("data/"), FileEntry("data/a.txt", "a")})},
        {"nested_folder", BuildZip({FolderEntry("a/b/c/")})},
        {"unix_dir_no_slash", BuildZip({With(FolderEntry("dir"), [](ZipEntry& e) { e.externalAttributes = 0x41ED0000; })})},
        {"empty_members", BuildZip({FileEntry("empty.txt", "", 0), FileEntry("e2", "", 8)})},
        {"data_descriptor", BuildZip({With(FileEntry("dd.txt", "data"), [](ZipEntry& e) {
             // Bit 3 says that the CRC and sizes follow the data, which is why the local header's
             // copies are zeroed here while the central ones keep their values.
             e.flags = 8;
             e.localCrc = 0;
             e.localUncompressedSize = 0;
         })})},
        {"method12_second", BuildZip({FileEntry("a.txt", "a"), Method12(FileEntry("b.txt", "b", 0)), FileEntry("c.txt", "c")})},
        {"method12_first", BuildZip({Method12(FileEntry("b.txt", "b", 0))})},
        {"encrypted", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("s.txt", "s"), [](ZipEntry& e) { e.flags = 1; })})},
        {"strong_encryption", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("s.txt", "s"), [](ZipEntry& e) { e.flags = 0x41; })})},
        {"local_method", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localMethod = 0; })})},
        {"local_name_length", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localNameLength = 4; })})},
        {"local_crc", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localCrc = 1; })})},
        {"local_size", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localUncompressedSize = 9; })})},
        {"local_signature", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.localSignature = 0x04034B51; })})},
        {"central_signature", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "b"), [](ZipEntry& e) { e.centralSignature = 0; })})},
        {"dir_then_file_in_it", BuildZip({FileEntry("a.txt", "a"), FolderEntry("sub/"), FileEntry("sub/x.txt", "x")})},
        {"folder_nobody_made", BuildZip({FileEntry("a.txt", "a"), FileEntry("nosuch/b.txt", "b")})},
        {"slash_without_dir_bit", BuildZip({FileEntry("a.txt", "a"), FileEntry("notdir/", "")})},
        {"parent_level", BuildZip({FileEntry("a.txt", "a"), FileEntry("../escaped.txt", "x"), FileEntry("c.txt", "c")})},
        {"shared_local_header", BuildZip({FileEntry("a.txt", "aaaa"), With(FileEntry("b.txt", "aaaa"), [](ZipEntry& e) { e.headerOffset = 0; })})},
        {"data_covers_next", [] {
             ZipEntry big = FileEntry("a.txt", "aaaa", 0);
             // The 39 is b.txt's whole local record: 30 bytes of header, 5 of name, 4 of data.
             // With a.txt's data at 35, its claimed end is 35 + 43 = 78, exactly where b.txt ends
             // (39 + 39). Changing either name or content of b.txt changes this number. Both sizes
             // are set alike because a stored member's must agree; only the overlap is wrong.
             big.compressedSize = big.uncompressedSize = 4 + 39;
             return BuildZip({big, FileEntry("b.txt", "bbbb", 0)});
         }()},
        {"crc_deflated", BuildZip({FileEntry("a.txt", "a"), With(FileEntry("b.txt", "bbbb"), [](ZipEntry& e) { e.crc = 1; })})},
        {"crc_stored", BuildZip({With(FileEntry("b.txt", "bbbb", 0), [](ZipEntry& e) { e.crc = 1; })})},
        {"stored_short", BuildZip({With(FileEntry("s.txt", "abc", 0), [](ZipEntry& e) { e.uncompressedSize = 10; })})},
        {"stored_long", BuildZip({With(FileEntry("l.txt", "abcdef", 0), [](ZipEntry& e) {
             e.uncompressedSize = 3;
             // The CRC matches the first three bytes, so a reader that stops at the declared size
             // finds nothing wrong with it; only the six stored bytes against a size of 3 give the
             // case away.
             e.crc = Crc32("abc");
         })})},
        {"deflate_cut", BuildZip({With(FileEntry("t.bin", text), [&](ZipEntry& e) { e.storedBytes = Deflate(text).substr(0, 500); })})},
        {"deflate_ends_early", BuildZip({With(FileEntry("e.txt", "hello"), [](ZipEntry& e) { e.uncompressedSize = 6; })})},
        {"deflate_yields_more", BuildZip({With(FileEntry("m.txt", "hello world"), [](ZipEntry& e) {
             e.uncompressedSize = 5;
             // As in stored_long, the CRC fits the shortened content: the fault shows only when
             // the decoder looks for output beyond the fifth byte.
             e.crc = Crc32("hello");
         })})},
        {"deflate_damaged", BuildZip({With(FileEntry("d.txt", "hello"), [](ZipEntry& e) { e.storedBytes = std::string("\xff\xff\xff\xff", 4); })})},
        {"data_past_end", BuildZip({With(FileEntry("p.bin", NoiseBytes(1000, 1), 0), [](ZipEntry& e) { e.compressedSize = e.uncompressedSize = 100000; })})},
        {"pieces", BuildZip({FileEntry("noise.bin", noise, 0), FileEntry("text.txt", text, 8), FileEntry("noise2.bin", noise, 8)})},
        {"hundred_members", BuildZip(hundred)},
        {"three_members", BuildZip({FileEntry("a", "a"), FileEntry("b", "b"), FileEntry("c", "c")})},
        {"offset24", BuildZip({FileEntry("", "x")})},
        {"not_single_disk", BuildZip({FileEntry("a.txt", "a")}, twoDisks)},
        {"entry_counts_disagree", BuildZip({FileEntry("a.txt", "a")}, countsDisagree)},
        {"central_too_long", BuildZip({FileEntry("a.txt", "a")}, centralTooLong)},
        {"with_comment", BuildZip({FileEntry("a.txt", "a")}, comment)},
        {"protected_replaced", BuildZip({FileEntry("patch.xp3", "new")})},
        {"read_only_member", BuildZip({With(FileEntry("a.txt", "a"), [](ZipEntry& e) { e.externalAttributes = 0x81240000; })})},
        {"attributes_upper_zero", BuildZip({With(FileEntry("a.txt", "a"), [](ZipEntry& e) { e.externalAttributes = 0x27; })})},
        {"hidden_system", BuildZip({With(FileEntry("a.txt", "a"), [](ZipEntry& e) { e.externalAttributes = 0x81A40006; })})},
        {"ut_write_access", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) { e.localExtra = UtBlock(3, {1000000000, 1100000000}); })})},
        {"ut_all_three", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) { e.localExtra = UtBlock(7, {1, 2, 3}); })})},
        {"ut_after_other_block", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) {
             // The timestamp block comes second, so it is found only by stepping over the block
             // before it.
             e.localExtra = ExtraBlock(0x7875, "\x01\x04\xe8\x03\x00\x00\x04\xe8\x03\x00\x00") + UtBlock(2, {5});
         })})},
        {"ut_outside_block", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) { e.localExtra = UtBlock(3, {1, 2}, 5); })})},
        {"ut_larger_than_field", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) { e.localExtra = UtBlock(7, {1}, 13); })})},
        {"impossible_dos_date", BuildZip({With(FileEntry("t.txt", "x"), [](ZipEntry& e) { e.dosDateTime = 0; })})},
        {"gbk_trail_5c_folder", BuildZip({FolderEntry("\x81\x5C/"), FileEntry("\x81\x5C/a.txt", "a")})},
        {"gbk_trail_5c_last", BuildZip({FileEntry("x\x81\x5C", "a")})},
        {"gbk_name", BuildZip({FileEntry("\xD6\xD0\xCE\xC4.txt", "a")})},
        {"utf8_flagged", BuildZip({utf8})},
        {"utf8_bytes_unflagged", BuildZip({FileEntry("\xC3\xA9.txt", "g")})},
        {"backslash_name", BuildZip({FolderEntry("d\\"), FileEntry("d\\b.txt", "b")})},
        {"name_259", BuildZip({FileEntry(std::string(259, 'n'), "a")})},
        {"name_260", BuildZip({FileEntry(std::string(260, 'n'), "a")})},
    };
    // From the damaged-archive tests.
    {
        // One sound archive, with stored, deflated and folder members, from which the next three
        // seeds are cut or padded.
        const std::string good = BuildZip({FileEntry("a.txt", "alpha", 0), FileEntry("b.txt", text, 8), FolderEntry("sub/"),
                                           FileEntry("sub/c.txt", "gamma", 0)});
        seeds.emplace_back("end_record_one_byte_short", good.substr(0, good.size() - 1));
        // The 64 bytes in front get through PassesArchiveTest in the walk: the signature matches,
        // and bytes 24 to 27 read as 0x01010101, which is positive. The offsets recorded in the
        // archive are not moved along, so they are 64 too low.
        seeds.emplace_back("junk_before_like_a_local_header", std::string("PK\x03\x04") + std::string(60, '\x01') + good);
        seeds.emplace_back("junk_after", good + NoiseBytes(100, 2));
        std::string sizes;
        const std::string deflated = Deflate(text);
        // ZIP64 fixes this order: the uncompressed size first, then the compressed one, each as
        // eight bytes with the lowest first. For 5,290 (0x14AA) that is AA 14 and six zero bytes.
        for (const std::uint64_t v : {std::uint64_t{text.size()}, std::uint64_t{deflated.size()}})
            for (int i = 0; i < 8; ++i) sizes += static_cast<char>((v >> (8 * i)) & 0xFF);
        ZipEntry b = FileEntry("b.txt", text);
        b.storedBytes = deflated;
        // All bits set in a 32-bit size sends the reader to the 0x0001 block for the real value.
        // Both are set, so the block must hold both.
        b.compressedSize = b.uncompressedSize = 0xFFFFFFFF;
        b.localExtra = b.centralExtra = ExtraBlock(0x0001, sizes);
        seeds.emplace_back("zip64_sizes", BuildZip({FileEntry("a.txt", "alpha", 0), b}));
        // The walk reports this one as NoMembers rather than as damaged, whether or not ZipReader
        // opens it.
        seeds.emplace_back("zero_members", BuildZip({}));
    }
    // ZIP64 forms, Unicode path fields, folders written with a backslash, clashes.
    {
        ZipEntry a = FileEntry("a.txt", "alpha", 0);
        a.zip64 = true;
        ZipEntry unicode = FileEntry("\x84.txt", "u");
        // The block carries a checksum of the header's own name, so the second argument must
        // repeat the name given to FileEntry; a reader ignores a block that does not match.
        unicode.centralExtra = UnicodePathBlock("\xE4\xB8\xAD.txt", "\x84.txt");
        const std::vector<ZipEntry> members = {a, FileEntry("b.txt", text), FolderEntry("sub/")};
        ZipLayout zip64;
        zip64.zip64 = true;
        ZipLayout disagree = zip64;
        // Both counts say 0 while the directory lists three members.
        disagree.entriesOnDisk = disagree.totalEntries = 0;
        seeds.emplace_back("zip64_records", BuildZip(members, zip64));
        seeds.emplace_back("zip64_records_disagree", BuildZip(members, disagree));
        seeds.emplace_back("unicode_path", BuildZip({unicode}));
        // The folder is made with FileEntry, so the trailing backslash alone marks it as one;
        // backslash_name uses FolderEntry instead.
        seeds.emplace_back("backslash_folder", BuildZip({FileEntry("d\\", "", 0), FileEntry("d\\a.txt", "a")}));
        // FindClash claims "d" as a file for the first member, then meets it as a folder level of
        // the second, which gives FileAndFolder.
        seeds.emplace_back("file_and_folder", BuildZip({FileEntry("d", "1"), FileEntry("d/a.txt", "a")}));
        seeds.emplace_back("case_clash", BuildZip({FileEntry("a.txt", "1"), FileEntry("A.TXT", "2")}));
    }
    // Names that climb out of the folder, name a drive or a stream, are Windows devices with or
    // without an extension, or hold bytes that do not decode. The one with a NUL gives its length,
    // as the string would otherwise end after "a".
    const std::string refused[] = {
        "../x.txt", "..\\x.txt", "a/../../x.txt", "a/.. /x.txt", "C:x.txt", "a.txt:stream", "CON", "con.txt", "NUL",
        "sub/AUX.log", "COM1", "LPT9.txt", std::string("a\0b", 3), "bad\x81", "\xFF\xFE",
    };
    int n = 0;
    // Numbered because such names could not serve as file names themselves; a new name goes at the
    // end, or the later seeds are renumbered. The good file and the "sub/" folder come first, so
    // "sub/AUX.log" does not fail for want of its folder.
    for (const std::string& name : refused)
        seeds.emplace_back("refused_name_" + std::to_string(n++),
                           BuildZip({FileEntry("ok.txt", "ok"), FolderEntry("sub/"), FileEntry(name, "bad")}));
    return seeds;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    for (const auto& [name, bytes] : Seeds()) {
        // Binary mode keeps Windows from writing each 0A byte as 0D 0A, which would shift the
        // offsets. The directory must exist already, since a stream does not create it.
        std::ofstream out(std::string(argv[1]) + "/" + name + ".zip", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open shows here too, because the write then does nothing and the stream stays
        // failed. Seeds written before it remain.
        if (!out) return 1;
    }
    return 0;
}
