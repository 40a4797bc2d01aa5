/*
 * Serialises entries into one string: BuildZip appends each local header and its data to the
 * output while collecting the matching central records, then adds those and the end record.
 * Deflate and Crc32 supply what an entry leaves unset. An override changes the field that is
 * written, while the real bytes stay where they are, so a damaged archive differs from a good one
 * just in the chosen places.
 */
#include "payload/zip/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace {
// Low byte first on every host, and bits above the lowest 16 are dropped: 0x031E becomes 1E 03.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
}  // namespace

std::string Deflate(const std::string& data) {
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and trailer, which is the
    // form ZIP members hold.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // deflateBound covers the output of a single Z_FINISH call, so no loop is needed; the string
    // is cut to total_out afterwards.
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

std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Years count from 1980 and seconds are halved, so odd ones round down. For 2020-05-17
    // 12:00:00 the date is 40 << 9 | 5 << 5 | 17 = 0x50B1 and the time 12 << 11 = 0x6000, together
    // 0x50B16000.
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

std::string ExtraBlock(std::uint16_t id, const std::string& data) {
    std::string out;
    Put16(out, id);
    Put16(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

std::string UtBlock(std::uint8_t flags, const std::vector<std::uint32_t>& seconds, std::optional<std::uint16_t> size) {
    std::string data(1, static_cast<char>(flags));
    for (const std::uint32_t s : seconds) Put32(data, s);
    std::string out;
    Put16(out, 0x5455);
    // A given size replaces the length field alone, and the data follows in full. Unset, a flags
    // byte with two times gives 1 + 2 * 4 = 9.
    Put16(out, size.value_or(static_cast<std::uint16_t>(data.size())));
    return out + data;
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
    // Deflating empty data still yields a few bytes, so a folder is stored to have no data at all.
    e.method = 0;
    e.externalAttributes = 0x41ED0010;  // Unix directory, mode 0755, and the DOS bit
    return e;
}

std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    // The shifts below can never leave a state of 0 and would yield only zero bytes; adding 1
    // keeps seed 0 away from that.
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
    for (const ZipEntry& e : entries) {
        // Given bytes win whatever the method. Otherwise only method 8 compresses, and any other
        // number labels plain data.
        const std::string stored = e.storedBytes ? *e.storedBytes : (e.method == 8 ? Deflate(e.data) : e.data);
        // Checksum and unpacked size come from the intended content, not from storedBytes, so
        // replaced bytes are still declared as the original data.
        const std::uint32_t crc = e.crc.value_or(Crc32(e.data));
        const std::uint32_t csize = e.compressedSize.value_or(static_cast<std::uint32_t>(stored.size()));
        const std::uint32_t usize = e.uncompressedSize.value_or(static_cast<std::uint32_t>(e.data.size()));
        // Taken before the header is appended, so it is the position of this entry's signature.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());

        Put32(out, e.localSignature.value_or(0x04034B50));
        Put16(out, 20);
        Put16(out, e.flags);
        Put16(out, e.localMethod.value_or(e.method));
        Put32(out, e.dosDateTime);
        // A local override makes this header disagree with the central record, whereas setting crc
        // itself changes both.
        Put32(out, e.localCrc.value_or(crc));
        Put32(out, csize);
        Put32(out, e.localUncompressedSize.value_or(usize));
        Put16(out, e.localNameLength.value_or(static_cast<std::uint16_t>(e.name.size())));
        Put16(out, static_cast<std::uint32_t>(e.localExtra.size()));
        // The whole name is written even when localNameLength says otherwise, so a reader trusting
        // that length looks for the data in the wrong place.
        out += e.name + e.localExtra + stored;

        Put32(central, e.centralSignature.value_or(0x02014B50));
        Put16(central, 0x031E);  // made by Unix
        Put16(central, 20);
        Put16(central, e.flags);
        Put16(central, e.method);
        Put32(central, e.dosDateTime);
        Put32(central, crc);
        Put32(central, csize);
        Put32(central, usize);
        Put16(central, static_cast<std::uint32_t>(e.name.size()));
        Put16(central, static_cast<std::uint32_t>(e.centralExtra.size()));
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, e.externalAttributes);
        Put32(central, e.headerOffset.value_or(offset));
        central += e.name + e.centralExtra;
    }
    // Measured before the central records are appended. One stored entry "a" holding "hi" takes 30
    // + 1 + 2 = 33 bytes, so the directory starts at 33, is 46 + 1 = 47 long, and the 22-byte end
    // record brings the archive to 102.
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    const auto count = static_cast<std::uint16_t>(entries.size());
    Put32(out, 0x06054B50);
    Put16(out, layout.diskNumber.value_or(0));
    Put16(out, layout.centralDisk.value_or(0));
    Put16(out, layout.entriesOnDisk.value_or(count));
    Put16(out, layout.totalEntries.value_or(count));
    Put32(out, layout.centralSize.value_or(static_cast<std::uint32_t>(central.size())));
    Put32(out, layout.centralOffset.value_or(centralOffset));
    Put16(out, static_cast<std::uint32_t>(layout.comment.size()));
    out += layout.comment;
    return out;
}
