#pragma once
// The ZIP container through minizip, over an ArchiveSource: the central directory in
// order and, for each entry, its local header checked against it. Member data is not
// read here; the central directory only says where it lies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "payload/zip/archive_source.h"

struct MemberInfo {
    std::uint32_t index = 0;
    // The name to decode: as stored, or the UTF-8 one of a Unicode path field that
    // matches it (utf8Name then says so).
    std::string nameBytes;
    bool utf8Name = false;  // flag bit 11, or a matching Unicode path field
    std::uint32_t flags = 0;
    std::uint32_t method = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t attributes = 0;  // mapped to Win32
    bool directory = false;
    FileTimes times;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;  // from the ZIP64 field where the entry has one
    std::uint64_t uncompressedSize = 0;
    std::uint64_t headerOffset = 0;  // the local header
    std::uint64_t dataOffset = 0;    // the member's data, just after that header
};

inline constexpr std::uint32_t kFlagEncrypted = 0x0001;
inline constexpr std::uint32_t kFlagStrongEncryption = 0x0040;
inline constexpr std::uint32_t kFlagUtf8Name = 0x0800;
inline constexpr std::uint32_t kMethodStored = 0;
inline constexpr std::uint32_t kMethodDeflated = 8;

// Why an entry could not be described: the archive is damaged there, or it is of a kind
// the installer does not take.
enum class EntryProblem { Damaged, Encrypted, Method };

struct Undescribed {
    EntryProblem problem = EntryProblem::Damaged;
    std::string nameBytes;  // empty when not even the central entry could be read
    bool utf8Name = false;
    std::uint32_t method = 0;
};

class ZipReader {
public:
    enum class Step { Described, End, Undescribable };

    // Null when minizip cannot use the central directory.
    [[nodiscard]] static std::unique_ptr<ZipReader> Open(ArchiveSource& source);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Describes the next entry in central-directory order, starting again from the
    // first after Rewind.
    [[nodiscard]] Step Next(MemberInfo& member);
    void Rewind();
    // The entry the last Undescribable step was about.
    [[nodiscard]] const Undescribed& WhyUndescribable() const noexcept { return undescribed_; }
    [[nodiscard]] std::uint32_t EntryCount() const noexcept { return entryCount_; }
    // Bytes in front of the archive itself (a self-extracting program's, or junk).
    [[nodiscard]] std::uint64_t BytesBefore() const noexcept { return bytesBefore_; }

private:
    struct Io;
    ZipReader(std::unique_ptr<Io> io, void* handle);
    [[nodiscard]] Step Describe(MemberInfo& member);
    [[nodiscard]] Step Refuse(EntryProblem problem, std::uint32_t method = 0);

    std::unique_ptr<Io> io_;
    void* handle_ = nullptr;  // unzFile
    std::uint32_t next_ = 0;
    std::uint32_t entryCount_ = 0;
    bool ended_ = false;
    std::uint64_t bytesBefore_ = 0;
    Undescribed undescribed_;
    std::vector<char> nameBuffer_;  // large enough for any name, so always terminated
    std::vector<std::uint8_t> centralExtra_;
    std::vector<std::uint8_t> extra_;
};

// Whether two members' spans (local header to end of data) overlap: the "overlapping
// files" zip bomb, and any archive that hands out the same bytes twice.
struct MemberSpan {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
[[nodiscard]] bool SpansOverlap(std::vector<MemberSpan> spans);
