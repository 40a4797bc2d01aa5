#include "payload/zip/zip_reader.h"

#include <libdeflate.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "payload/zip/attributes.h"
#include "payload/zip/end_records.h"
#include "payload/zip/file_times.h"
#include "payload/zip/little_endian.h"

namespace {
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kNameBufferSize = 65536;
constexpr std::uint32_t kNo32 = 0xFFFFFFFF;
constexpr std::uint32_t kNo16 = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr std::uint32_t kFlagDataDescriptor = 0x0008;
constexpr std::uint32_t kMethodAes = 99;

// The data of the first extra block with this ID, if the field holds a whole one.
std::optional<std::span<const std::uint8_t>> ExtraBlock(std::span<const std::uint8_t> extra, unsigned id) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t length = Le16(extra.data() + at + 2);
        if (at + 4 + length > extra.size()) return std::nullopt;
        if (Le16(extra.data() + at) == id) return extra.subspan(at + 4, length);
        at += 4 + length;
    }
    return std::nullopt;
}

// The fields a ZIP64 block holds, in order: those whose ordinary field is all ones.
struct Zip64Fields {
    bool uncompressed = false;
    bool compressed = false;
    bool offset = false;
    bool disk = false;
};

// Fills in the marked values from the block; false when it lacks one of them.
bool TakeZip64(std::span<const std::uint8_t> extra, const Zip64Fields& marked, std::uint64_t& uncompressed,
               std::uint64_t& compressed, std::uint64_t& offset) {
    if (!marked.uncompressed && !marked.compressed && !marked.offset && !marked.disk) return true;
    const auto block = ExtraBlock(extra, kZip64ExtraId);
    if (!block) return false;
    std::size_t at = 0;
    const auto take = [&](bool wanted, std::uint64_t& value) {
        if (!wanted) return true;
        if (at + 8 > block->size()) return false;
        value = Le64(block->data() + at);
        at += 8;
        return true;
    };
    if (!take(marked.uncompressed, uncompressed) || !take(marked.compressed, compressed) ||
        !take(marked.offset, offset))
        return false;
    return !marked.disk || (at + 4 <= block->size() && Le32(block->data() + at) == 0);
}

// The UTF-8 name of a Unicode path field (version 1), when it was made from `stored`:
// a tool that renamed the member without updating the field left a stale one.
std::optional<std::string> UnicodePath(std::span<const std::uint8_t> extra, const std::string& stored) {
    const auto block = ExtraBlock(extra, kUnicodePathId);
    if (!block || block->size() <= 5 || (*block)[0] != 1) return std::nullopt;
    if (Le32(block->data() + 1) != libdeflate_crc32(0, stored.data(), stored.size())) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(block->data() + 5), block->size() - 5);
}
}  // namespace

// minizip reads headers a few bytes at a time; two small cached blocks (one for the
// central directory, one for the local header it checks) save a system call per field.
struct ZipReader::Io {
    static constexpr std::size_t kBlock = 4096;
    // Holds source bytes from start up to, but not including, start + length. The length can be
    // below kBlock when the source returned less, so hits are tested against it and not against
    // the array's size.
    struct Block {
        std::uint64_t start = 0;
        std::size_t length = 0;
        bool valid = false;
        unsigned lastUse = 0;
        std::array<std::uint8_t, kBlock> bytes{};
    };

    explicit Io(ArchiveSource& s) : source(s) {}

    ArchiveSource& source;
    std::uint64_t position = 0;
    // Stays set once a source read has failed, so ErrorCb reports an error from then on, whereas
    // shortRead is worked out again by later reads.
    bool failed = false;
    // minizip reads "end of file" as success and goes on with stale bytes; a read cut
    // short by the end of the archive is reported as an error instead.
    bool shortRead = false;
    unsigned clock = 0;
    std::array<Block, 2> blocks;

    // While minizip looks for the end records: bytes it is shown otherwise.
    std::vector<ShownToMinizip> shown;

    std::size_t Read(void* out, std::size_t size) {
        const std::uint64_t start = position;
        const std::size_t done = ReadBytes(out, size);
        for (const ShownToMinizip& s : shown)
            for (std::size_t i = 0; i < s.bytes.size(); ++i)
                if (s.at + i >= start && s.at + i < start + done)
                    static_cast<std::uint8_t*>(out)[s.at + i - start] = s.bytes[i];
        return done;
    }

    std::size_t ReadBytes(void* out, std::size_t size) {
        auto* dest = static_cast<std::uint8_t*>(out);
        std::size_t done = 0;
        if (size >= kBlock) {
            const std::ptrdiff_t got = source.ReadAt(position, dest, size);
            if (got < 0) {
                failed = true;
                return 0;
            }
            position += static_cast<std::uint64_t>(got);
            shortRead = static_cast<std::size_t>(got) < size;
            return static_cast<std::size_t>(got);
        }
        while (done < size) {
            Block* block = Find(position);
            if (!block) block = Fill(position);
            if (!block) break;
            const std::size_t at = static_cast<std::size_t>(position - block->start);
            const std::size_t take = std::min(size - done, block->length - at);
            if (take == 0) break;
            std::memcpy(dest + done, block->bytes.data() + at, take);
            done += take;
            position += take;
        }
        shortRead = done < size;
        return done;
    }

    Block* Find(std::uint64_t at) {
        for (Block& b : blocks)
            if (b.valid && at >= b.start && at < b.start + b.length) {
                b.lastUse = ++clock;
                return &b;
            }
        return nullptr;
    }

    Block* Fill(std::uint64_t at) {
        // Replaces the block used longer ago. Unused blocks have lastUse 0 and so are taken first.
        // A failed fill leaves lastUse alone, so the same block is picked again and the more
        // recent one survives.
        Block& b = blocks[0].lastUse <= blocks[1].lastUse ? blocks[0] : blocks[1];
        const std::ptrdiff_t got = source.ReadAt(at, b.bytes.data(), kBlock);
        if (got <= 0) {
            if (got < 0) failed = true;
            b.valid = false;
            return nullptr;
        }
        b.start = at;
        b.length = static_cast<std::size_t>(got);
        b.valid = true;
        b.lastUse = ++clock;
        return &b;
    }

    // The opaque pointer is the Io itself, and returning it as the stream is what lets the other
    // callbacks cast their stream argument back to Io. The file name is ignored.
    static voidpf ZCALLBACK OpenCb(voidpf opaque, const void*, int) { return opaque; }
    static uLong ZCALLBACK ReadCb(voidpf, voidpf stream, void* buf, uLong size) {
        return static_cast<uLong>(static_cast<Io*>(stream)->Read(buf, size));
    }
    static uLong ZCALLBACK WriteCb(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK TellCb(voidpf, voidpf stream) { return static_cast<Io*>(stream)->position; }
    // Only moves the position; no range is checked, and a position past the end shows up as a
    // short read later. The offset is unsigned, so a negative distance from minizip arrives
    // wrapped and the addition wraps it back to the intended place.
    static long ZCALLBACK SeekCb(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        Io* io = static_cast<Io*>(stream);
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: io->position = offset; break;
        case ZLIB_FILEFUNC_SEEK_CUR: io->position += offset; break;
        case ZLIB_FILEFUNC_SEEK_END: io->position = io->source.Size() + offset; break;
        default: return -1;
        }
        return 0;
    }
    // Nothing to release: the reader owns the Io, and the source belongs to whoever called Open.
    static int ZCALLBACK CloseCb(voidpf, voidpf) { return 0; }
    static int ZCALLBACK ErrorCb(voidpf, voidpf stream) {
        const Io* io = static_cast<Io*>(stream);
        return io->failed || io->shortRead ? 1 : 0;
    }
};

std::unique_ptr<ZipReader> ZipReader::Open(ArchiveSource& source) {
    // Read apart from minizip, which believes the ZIP64 record alone where there is one.
    const std::optional<EndRecords> ends = ReadEndRecords(source);
    if (!ends || ends->recordAt < ends->centralOffset + ends->centralSize || ends->entries > UINT32_MAX) return nullptr;
    auto io = std::make_unique<Io>(source);
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Io::OpenCb;
    functions.zread_file = &Io::ReadCb;
    functions.zwrite_file = &Io::WriteCb;
    functions.ztell64_file = &Io::TellCb;
    functions.zseek64_file = &Io::SeekCb;
    functions.zclose_file = &Io::CloseCb;
    functions.zerror_file = &Io::ErrorCb;
    functions.opaque = io.get();
    io->shown = ends->forMinizip;
    unzFile handle = unzOpen2_64("", &functions);
    io->shown.clear();
    if (!handle) return nullptr;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK || global.number_entry != ends->entries) {
        unzClose(handle);
        return nullptr;
    }
    auto reader = std::unique_ptr<ZipReader>(new ZipReader(std::move(io), handle));
    reader->entryCount_ = static_cast<std::uint32_t>(global.number_entry);
    reader->bytesBefore_ = ends->recordAt - (ends->centralOffset + ends->centralSize);
    return reader;
}

ZipReader::ZipReader(std::unique_ptr<Io> io, void* handle)
    : io_(std::move(io)), handle_(handle), nameBuffer_(kNameBufferSize), centralExtra_(kNameBufferSize) {}

// The body runs before the members are destroyed, so the Io still exists when unzClose calls back
// into it.
ZipReader::~ZipReader() { unzClose(static_cast<unzFile>(handle_)); }

// Does not touch minizip: with next_ at 0, the following Next goes to the first file.
void ZipReader::Rewind() {
    next_ = 0;
    ended_ = false;
}

ZipReader::Step ZipReader::Next(MemberInfo& member) {
    if (ended_) return Step::End;
    unzFile file = static_cast<unzFile>(handle_);
    // minizip runs past a count of 65,535 until an entry fails; stop at the count.
    const int moved = next_ >= entryCount_ ? UNZ_END_OF_LIST_OF_FILE
                      : next_ == 0         ? unzGoToFirstFile(file)
                                           : unzGoToNextFile(file);
    if (moved == UNZ_END_OF_LIST_OF_FILE) {
        ended_ = true;
        return Step::End;
    }
    if (moved != UNZ_OK) {
        ended_ = true;
        undescribed_ = {};
        return Step::Undescribable;
    }
    member = MemberInfo{};
    member.index = next_++;
    const Step step = Describe(member);
    if (step != Step::Described) ended_ = true;
    return step;
}

ZipReader::Step ZipReader::Refuse(EntryProblem problem, std::uint32_t method) {
    undescribed_.problem = problem;
    undescribed_.method = method;
    return Step::Undescribable;
}

ZipReader::Step ZipReader::Describe(MemberInfo& member) {
    unzFile file = static_cast<unzFile>(handle_);
    undescribed_ = {};
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nameBuffer_.data(), static_cast<uLong>(nameBuffer_.size()),
                                centralExtra_.data(), static_cast<uLong>(centralExtra_.size()), nullptr, 0) != UNZ_OK)
        return Refuse(EntryProblem::Damaged);
    const std::string stored(nameBuffer_.data(), info.size_filename);
    const std::span<const std::uint8_t> centralExtra(centralExtra_.data(),
                                                     std::min<std::size_t>(info.size_file_extra, centralExtra_.size()));
    std::optional<std::string> unicode = UnicodePath(centralExtra, stored);
    undescribed_.nameBytes = unicode ? *unicode : stored;
    undescribed_.utf8Name = unicode || (info.flag & kFlagUtf8Name) != 0;

    // minizip would hand back inflated ciphertext, or pass other methods through raw.
    if ((info.flag & (kFlagEncrypted | kFlagStrongEncryption)) || info.compression_method == kMethodAes)
        return Refuse(EntryProblem::Encrypted, static_cast<std::uint32_t>(info.compression_method));
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated)
        return Refuse(EntryProblem::Method, static_cast<std::uint32_t>(info.compression_method));

    // The central entry's own fields: which of them its ZIP64 block must hold. minizip
    // keeps an all-ones size when the block lacks it, which is then no size at all.
    unz64_file_pos position{};
    std::uint8_t central[kCentralHeaderSize];
    if (unzGetFilePos64(file, &position) != UNZ_OK ||
        io_->source.ReadAt(position.pos_in_zip_directory + bytesBefore_, central, sizeof central) !=
            static_cast<std::ptrdiff_t>(sizeof central))
        return Refuse(EntryProblem::Damaged);
    const Zip64Fields marked{Le32(central + 24) == kNo32, Le32(central + 20) == kNo32, Le32(central + 42) == kNo32,
                             Le16(central + 34) == kNo16};
    std::uint64_t uncompressed = Le32(central + 24), compressed = Le32(central + 20), offset = Le32(central + 42);
    if (!TakeZip64(centralExtra, marked, uncompressed, compressed, offset) || uncompressed != info.uncompressed_size ||
        compressed != info.compressed_size)
        return Refuse(EntryProblem::Damaged);

    // Raw: the local header is checked, but nothing is inflated or summed here.
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK) return Refuse(EntryProblem::Damaged);
    const ZPOS64_T dataOffset = unzGetCurrentFileZStreamPos64(file);
    const int extraSize = unzGetLocalExtrafield(file, nullptr, 0);
    unzCloseCurrentFile(file);
    const std::uint64_t headerBytes = kLocalHeaderSize + info.size_filename + static_cast<std::uint64_t>(extraSize);
    if (extraSize < 0 || dataOffset < headerBytes) return Refuse(EntryProblem::Damaged);
    if (compressed > UINT64_MAX - dataOffset) return Refuse(EntryProblem::Damaged);  // no span could end there

    // Read through the source itself: minizip forgets the bytes before the archive here.
    std::uint8_t local[kLocalHeaderSize];
    const std::uint64_t headerOffset = dataOffset - headerBytes;
    extra_.resize(static_cast<std::size_t>(extraSize));
    if (io_->source.ReadAt(headerOffset, local, sizeof local) != static_cast<std::ptrdiff_t>(sizeof local))
        return Refuse(EntryProblem::Damaged);
    if (extraSize > 0) {
        const std::uint64_t at = dataOffset - static_cast<std::uint64_t>(extraSize);
        if (io_->source.ReadAt(at, extra_.data(), extra_.size()) != static_cast<std::ptrdiff_t>(extra_.size()))
            return Refuse(EntryProblem::Damaged);
    }
    // minizip passes the local header's all-ones sizes unread; those from its ZIP64 block
    // must agree with the central ones, unless a data descriptor holds them. The block
    // should hold both sizes; some writers give only those marked, as in a central entry.
    if (const Zip64Fields localMarked{Le32(local + 22) == kNo32, Le32(local + 18) == kNo32};
        !(Le16(local + 6) & kFlagDataDescriptor) && (localMarked.uncompressed || localMarked.compressed)) {
        const auto block = ExtraBlock(extra_, kZip64ExtraId);
        const bool both = block && block->size() >= 16;
        std::uint64_t localUncompressed = Le32(local + 22), localCompressed = Le32(local + 18), unused = 0;
        if (both) {
            localUncompressed = Le64(block->data());
            localCompressed = Le64(block->data() + 8);
        } else if (!TakeZip64(extra_, localMarked, localUncompressed, localCompressed, unused)) {
            return Refuse(EntryProblem::Damaged);
        }
        if (localUncompressed != uncompressed || localCompressed != compressed) return Refuse(EntryProblem::Damaged);
    }
    if (!unicode) {
        unicode = UnicodePath(extra_, stored);
        if (unicode) {
            undescribed_.nameBytes = *unicode;
            undescribed_.utf8Name = true;
        }
    }

    member.nameBytes = undescribed_.nameBytes;
    member.utf8Name = undescribed_.utf8Name;
    member.flags = static_cast<std::uint32_t>(info.flag);
    member.method = static_cast<std::uint32_t>(info.compression_method);
    member.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
    member.attributes = MapExternalAttributes(member.externalAttributes, member.nameBytes, member.utf8Name);
    member.directory = IsDirectoryMember(member.externalAttributes, member.nameBytes, member.utf8Name);
    member.times = MemberTimes(static_cast<std::uint32_t>(info.dosDate), extra_);
    member.crc = static_cast<std::uint32_t>(info.crc);
    member.compressedSize = compressed;
    member.uncompressedSize = uncompressed;
    member.dataOffset = dataOffset;
    member.headerOffset = headerOffset;
    return Step::Described;
}

// Takes a copy because it sorts. Once ordered by begin, comparing neighbours is enough: if each
// span starts at or after the end of the one before, no two can meet. Spans 0-100 and 100-180 only
// touch and give false; 0-100 and 99-180 give true. An empty list or a single span gives false.
bool SpansOverlap(std::vector<MemberSpan> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const MemberSpan& a, const MemberSpan& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].begin < spans[i - 1].end) return true;
    return false;
}
