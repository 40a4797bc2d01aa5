/*
 * Builds a ZIP archive in memory from a list of entries and a layout. Local headers and data go
 * straight to the output while the matching directory records gather in a second string, which is
 * appended after the last entry and followed by the end records. Optional fields of an entry or
 * the layout replace computed values, so headers can be made to contradict each other or the data.
 * The smaller functions make entries, extra blocks, timestamps and repeatable filler bytes.
 */
#include "payload/zip/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace {
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, and Put16 puts the low byte first, so 0x04034B50 comes out as 50 4B 03 04.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::string& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}
constexpr std::uint32_t kAllOnes32 = 0xFFFFFFFF;

// A field of the ordinary end record: the value where it fits, else (or always, with
// markers) all ones.
std::uint32_t Fit(std::uint64_t v, std::uint32_t ones, bool markers) {
    // Without markers, 70000 entries give 0xFFFF instead of wrapping to 4464.
    return markers || v >= ones ? ones : static_cast<std::uint32_t>(v);
}
}  // namespace

std::string Deflate(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // deflateBound gives the worst-case size, so the single Z_FINISH call has room for the whole
    // stream; total_out then tells how much was used.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::uint32_t Crc32(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The date fills the high half and the time the low half. Seconds are kept in steps of two, so
// 10:30:45 packs to 0x53D6 and reads back as 10:30:44. Nothing is masked: a value out of range
// would spill into the field beside it.
std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

// The size field keeps 16 bits, so data must stay below 65536 bytes.
std::string ExtraBlock(std::uint16_t id, const std::string& data) {
    std::string out;
    Put16(out, id);
    Put16(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

// Writes its own header instead of using ExtraBlock because size may replace the true length.
// Flags and one time make 1 + 4 = 5 bytes.
std::string UtBlock(std::uint8_t flags, const std::vector<std::uint32_t>& seconds, std::optional<std::uint16_t> size) {
    std::string data(1, static_cast<char>(flags));
    for (const std::uint32_t s : seconds) Put32(data, s);
    std::string out;
    Put16(out, 0x5455);
    Put16(out, size.value_or(static_cast<std::uint16_t>(data.size())));
    return out + data;
}

std::string UnicodePathBlock(const std::string& utf8Name, const std::string& storedName) {
    std::string data(1, '\x01');
    Put32(data, Crc32(storedName));
    return ExtraBlock(0x7075, data + utf8Name);
}

ZipEntry FileEntry(std::string name, std::string data, std::uint16_t method) {
    ZipEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.method = method;
    return e;
}

ZipEntry FolderEntry(std::string name) {
    ZipEntry e;
    e.name = std::move(name);
    e.method = 0;
    e.externalAttributes = 0x41ED0010;  // Unix directory, mode 0755, and the DOS bit
    return e;
}

std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    // Adding 1 keeps seed 0 from giving a state of 0, which the shifts could never leave; the
    // state is then 1 and the first byte 0x21.
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout) {
    std::string out;
    std::string central;
    std::uint64_t holes = 0;  // bytes left out so far
    for (const ZipEntry& e : entries) {
        // A hole wins over given bytes, and those win over compressing e.data.
        const std::string stored =
            e.hole ? std::string() : e.storedBytes ? *e.storedBytes : (e.method == 8 ? Deflate(e.data) : e.data);
        const std::uint32_t crc = e.crc.value_or(Crc32(e.data));
        const std::uint64_t storedSize = e.hole.value_or(stored.size());
        const std::uint64_t dataSize = e.hole.value_or(e.data.size());
        const auto fitted = [&](std::uint64_t v) { return e.zip64 ? kAllOnes32 : static_cast<std::uint32_t>(v); };
        const std::uint32_t csize = e.compressedSize.value_or(fitted(storedSize));
        const std::uint32_t usize = e.uncompressedSize.value_or(fitted(dataSize));
        // Offsets count holes as if they were filled: after a first entry with a one-byte name, no
        // extras and a hole of 1000, out holds 31 bytes and the next header is at 1031.
        const std::uint64_t offset = out.size() + holes;
        std::string localExtra = e.localExtra;
        std::string centralExtra = e.centralExtra;
        // The 32-bit fields hold all ones unless overridden, and the real values go here, unpacked
        // size first. The directory's block adds the header offset, making 24 bytes against 16.
        if (e.zip64) {
            std::string local, inCentral;
            Put64(local, e.localZip64Uncompressed.value_or(dataSize));
            Put64(local, storedSize);
            Put64(inCentral, dataSize);
            Put64(inCentral, storedSize);
            Put64(inCentral, offset);
            localExtra += ExtraBlock(0x0001, local);
            centralExtra += ExtraBlock(0x0001, inCentral);
        }

        Put32(out, e.localSignature.value_or(0x04034B50));
        Put16(out, e.zip64 ? 45 : 20);
        Put16(out, e.flags);
        // The local overrides change this header alone, while e.crc and e.compressedSize reach the
        // directory record too.
        Put16(out, e.localMethod.value_or(e.method));
        Put32(out, e.dosDateTime);
        Put32(out, e.localCrc.value_or(crc));
        Put32(out, csize);
        Put32(out, e.localUncompressedSize.value_or(usize));
        Put16(out, e.localNameLength.value_or(static_cast<std::uint16_t>(e.name.size())));
        Put16(out, static_cast<std::uint32_t>(localExtra.size()));
        out += e.name + localExtra + stored;
        holes += e.hole.value_or(0);

        Put32(central, e.centralSignature.value_or(0x02014B50));
        Put16(central, 0x031E);  // made by Unix
        Put16(central, e.zip64 ? 45 : 20);
        Put16(central, e.flags);
        Put16(central, e.method);
        Put32(central, e.dosDateTime);
        Put32(central, crc);
        Put32(central, csize);
        Put32(central, usize);
        Put16(central, static_cast<std::uint32_t>(e.name.size()));
        Put16(central, static_cast<std::uint32_t>(centralExtra.size()));
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, e.externalAttributes);
        Put32(central, e.headerOffset.value_or(e.zip64 ? kAllOnes32 : static_cast<std::uint32_t>(offset)));
        central += e.name + centralExtra;
    }
    // Taken before the directory is appended, while the end of out is still where the directory
    // begins.
    const std::uint64_t centralOffset = out.size() + holes;
    out += central;
    const std::uint64_t count = entries.size();
    const bool markers = layout.zip64 && layout.zip64Markers;
    if (layout.zip64) {
        const std::uint64_t recordAt = out.size() + holes;
        const std::uint64_t zip64Count = layout.zip64Entries.value_or(count);
        Put32(out, 0x06064B50);
        // Two 2-byte, two 4-byte and four 8-byte fields follow: 4 + 8 + 32 = 44.
        Put64(out, 44);  // the record's size after this field
        Put16(out, 0x031E);
        Put16(out, 45);
        Put32(out, 0);  // this disk
        Put32(out, 0);  // the central directory's
        Put64(out, zip64Count);
        Put64(out, zip64Count);
        Put64(out, central.size());
        Put64(out, centralOffset);
        // The locator stands right before the ordinary end record, where readers look for it, and
        // leads back to recordAt.
        Put32(out, 0x07064B50);
        Put32(out, 0);  // the disk of the ZIP64 record
        Put64(out, recordAt);
        Put32(out, 1);  // disks in all
    }
    const auto count16 = static_cast<std::uint16_t>(Fit(count, 0xFFFF, markers));
    Put32(out, 0x06054B50);
    Put16(out, layout.diskNumber.value_or(0));
    Put16(out, layout.centralDisk.value_or(0));
    Put16(out, layout.entriesOnDisk.value_or(count16));
    Put16(out, layout.totalEntries.value_or(count16));
    Put32(out, layout.centralSize.value_or(Fit(central.size(), kAllOnes32, markers)));
    Put32(out, layout.centralOffset.value_or(Fit(centralOffset, kAllOnes32, markers)));
    Put16(out, static_cast<std::uint32_t>(layout.comment.size()));
    out += layout.comment;
    return out;
}
