/*
 * Explains in words why an archive fails, by reading its raw bytes apart from the walk. NotAZip
 * looks at the first bytes and names the format it recognises; ReadCentralDirectory finds the end
 * record, then steps through the directory and keeps the flags, method and name of each entry.
 * Neither holds state between calls, and both report failure as text, with an empty string for
 * success. Entries read before damage was met are kept, so a caller may use them even when a
 * problem is set.
 */
#include "tools/archive_check/central_directory.h"

#include <algorithm>
#include <cstring>

#include "payload/zip/end_records.h"
#include "payload/zip/little_endian.h"

namespace {
constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kEndOfCentral = 0x06054B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLongestComment = 65535;

// The length is tested first, so a file shorter than the signature never matches on the zeros that
// fill the rest of the buffer.
bool StartsWith(const std::uint8_t* head, std::size_t have, const char* magic, std::size_t size) noexcept {
    return have >= size && std::memcmp(head, magic, size) == 0;
}

}  // namespace

std::string NotAZip(ArchiveSource& source) {
    std::uint8_t head[32] = {};
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), sizeof head));
    if (have == 0) return "is an empty file, not a ZIP archive";
    if (!ReadExactly(source, 0, head, have)) return "cannot be read";
    if (StartsWith(head, have, "7z\xBC\xAF\x27\x1C", 6))
        return "is a 7z archive, not a ZIP archive (7z packs ZIP archives only with -tzip)";
    if (StartsWith(head, have, "Rar!", 4)) return "is a RAR archive, not a ZIP archive";
    if (StartsWith(head, have, "\x1F\x8B", 2)) return "is a gzip file, not a ZIP archive";
    if (StartsWith(head, have, "BZh", 3)) return "is a bzip2 file, not a ZIP archive";
    // The literal is split because \xFD7 would be read as one longer hex escape. The sixth byte
    // compared is the literal's closing NUL, which is part of the xz signature.
    if (StartsWith(head, have, "\xFD" "7zXZ", 6)) return "is an xz file, not a ZIP archive";
    if (StartsWith(head, have, "MZ", 2)) return "is a program (perhaps a self-extracting archive), not a plain ZIP archive";
    // An end record right at the start means that no member comes before it. This must precede the
    // local header test, which would turn the file away with a vaguer reason.
    if (StartsWith(head, have, "PK\x05\x06", 4)) return "is an empty ZIP archive: it has no members";
    if (have < sizeof head || Le32(head) != kLocalHeader) {
        std::uint8_t tar[5] = {};
        // The tar mark takes bytes 257 to 261, far beyond the 32 bytes in head, so it needs a read
        // of its own.
        if (source.Size() > 262 && ReadExactly(source, 257, tar, 5) && std::memcmp(tar, "ustar", 5) == 0)
            return "is a tar archive, not a ZIP archive";
        return have < sizeof head && Le32(head) == kLocalHeader ? "is cut short: too small for a ZIP archive"
                                                                : "is not a ZIP archive (it does not begin with a ZIP member)";
    }
    if (static_cast<std::int32_t>(Le32(head + 24)) < 1)
        return "is not a ZIP archive the installer takes: its first member has no name";
    return "";
}

CentralDirectory ReadCentralDirectory(ArchiveSource& source) {
    CentralDirectory result;
    const std::uint64_t size = source.Size();
    // A ZIP comment has at most 65535 bytes, so the end record begins within the last 65557 bytes,
    // and no more than that is read.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kLongestComment));
    std::vector<std::uint8_t> bytes(tail);
    if (tail < kEndSize || !ReadExactly(source, size - tail, bytes.data(), tail)) {
        result.problem = "is damaged or cut short: it has no central directory";
        return result;
    }
    // Starts one past the last place where a whole record fits, as the loop lowers it before each
    // comparison. With a tail of 100 bytes it starts at 79 and looks at 78 first.
    std::size_t end = tail - kEndSize + 1;
    while (end-- > 0 && Le32(bytes.data() + end) != kEndOfCentral) {
    }
    // When nothing matches, the last test lowers end from 0 and it wraps to the largest value. A
    // record found at position 0 leaves 0, so the two stay apart.
    if (end == static_cast<std::size_t>(-1)) {
        result.problem = "is damaged or cut short: it has no end of central directory";
        return result;
    }
    // The installer's own reading of the end records, ZIP64 or not.
    const std::optional<EndRecords> ends = ReadEndRecords(source);
    if (!ends) {
        result.problem = "is damaged, or one piece of an archive split into several: its end records do not describe "
                         "one whole archive (in a ZIP64 archive, its ZIP64 and its ordinary end record disagree)";
        return result;
    }
    // Where the directory really lies: just before the record, as the installer finds it.
    if (ends->centralSize > ends->recordAt || ends->centralSize > size) {
        result.problem = "is damaged or cut short: its central directory lies outside the file";
        return result;
    }
    // The test above keeps centralSize within the file's size, which bounds this allocation, and
    // within recordAt, so the subtraction below cannot wrap.
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(ends->centralSize));
    if (!ReadExactly(source, ends->recordAt - ends->centralSize, directory.data(), directory.size())) {
        result.problem = "is damaged or cut short: its central directory lies outside the file";
        return result;
    }
    const std::uint64_t count = ends->entries;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* h = directory.data() + at;
        // The 46 bytes of the fixed part must be there before any field is read. A break leaves
        // fewer entries than declared, which is noticed after the loop.
        if (at + 46 > directory.size() || Le32(h) != kCentralHeader) break;
        const std::size_t nameLength = Le16(h + 28);
        const std::size_t extraLength = Le16(h + 30);
        const std::size_t commentLength = Le16(h + 32);
        if (at + 46 + nameLength + extraLength + commentLength > directory.size()) break;
        CentralEntry entry;
        entry.flags = Le16(h + 8);
        entry.method = Le16(h + 10);
        entry.nameBytes.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        result.entries.push_back(std::move(entry));
        // A name of 9 bytes with no extra field or comment moves on by 55 bytes.
        at += 46 + nameLength + extraLength + commentLength;
    }
    if (result.entries.size() != count) result.problem = "has a damaged central directory";
    return result;
}

// A method without a known name still gets its number: 14 gives "LZMA (method 14)", 97 gives
// "method 97".
std::string MethodName(std::uint32_t method) {
    const char* name = nullptr;
    switch (method) {
    case 1: name = "Shrink"; break;
    case 6: name = "Implode"; break;
    case 9: name = "Deflate64"; break;
    case 12: name = "bzip2"; break;
    case 14: name = "LZMA"; break;
    case 93: name = "Zstandard"; break;
    case 95: name = "xz"; break;
    case 98: name = "PPMd"; break;
    default: break;
    }
    const std::string number = "method " + std::to_string(method);
    return name ? std::string(name) + " (" + number + ")" : number;
}
