#pragma once
// Builds ZIP archives in memory, good ones and deliberately damaged ones: the tests' archives
// and the fuzzer's seeds. Beside the reader, as it writes what the reader takes, and
// outside tests/ so that the fuzzer's build does not reach into the tests. Not in the installer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;  // raw bytes, as stored
    std::string data;  // the member's content
    std::uint16_t method = 8;
    std::uint16_t flags = 0;
    std::uint32_t externalAttributes = 0x81A40000;  // a regular Unix file, mode 0644
    std::uint32_t dosDateTime = 0x50B16000;         // 2020-05-17 12:00:00
    std::string localExtra;
    std::string centralExtra;
    // In ZIP64 form, as streaming writers make even small archives: all-ones 32-bit sizes
    // and offset, the values in ZIP64 blocks after the extra fields above.
    bool zip64 = false;
    // A stored member whose bytes are not held: they are left out, counted as this many
    // wherever an offset or size is written, and the reader of the archive supplies them
    // just after the local header. With `crc`, for members too large to hold.
    std::optional<std::uint64_t> hole;

    // Faults. Unset fields follow from the content.
    std::optional<std::string> storedBytes;  // the bytes after the local header, as given
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressedSize;
    std::optional<std::uint32_t> uncompressedSize;
    std::optional<std::uint16_t> localMethod;
    std::optional<std::uint16_t> localNameLength;
    std::optional<std::uint32_t> localCrc;
    std::optional<std::uint32_t> localUncompressedSize;
    std::optional<std::uint32_t> localSignature;
    std::optional<std::uint32_t> headerOffset;  // where the central entry says the local header is
    std::optional<std::uint32_t> centralSignature;
    std::optional<std::uint64_t> localZip64Uncompressed;  // in the local ZIP64 block
};

struct ZipLayout {
    std::optional<std::uint16_t> diskNumber;
    std::optional<std::uint16_t> centralDisk;
    std::optional<std::uint16_t> entriesOnDisk;
    std::optional<std::uint16_t> totalEntries;
    std::optional<std::uint32_t> centralOffset;
    std::optional<std::uint32_t> centralSize;
    std::string comment;
    // A ZIP64 end record and locator before the ordinary one, whose fields then hold the
    // all-ones values (as Go writes them) or, with zip64Markers false, the values that fit
    // (as Java does); the fields above still override the ordinary record's.
    bool zip64 = false;
    bool zip64Markers = true;
    std::optional<std::uint64_t> zip64Entries;  // in the ZIP64 record, both counts
};

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {});

std::string Deflate(const std::string& data);
std::uint32_t Crc32(const std::string& data);
std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);
// An extended-timestamp ("UT") block with the given flags and counts, in order.
std::string UtBlock(std::uint8_t flags, const std::vector<std::uint32_t>& seconds, std::optional<std::uint16_t> size = {});
// Any other extra block.
std::string ExtraBlock(std::uint16_t id, const std::string& data);
// A Unicode path block (0x7075): the UTF-8 name, for the stored name given.
std::string UnicodePathBlock(const std::string& utf8Name, const std::string& storedName);

ZipEntry FileEntry(std::string name, std::string data, std::uint16_t method = 8);
ZipEntry FolderEntry(std::string name);
// Deterministic bytes that do not compress.
std::string NoiseBytes(std::size_t size, std::uint32_t seed);
