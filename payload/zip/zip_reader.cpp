/*
 * Drives minizip over an ArchiveSource and turns its current entry into a MemberInfo. Open hands
 * minizip a table of callbacks and a raw pointer to an Io, so the reader keeps that Io alive until
 * the handle is closed. Next moves the cursor by one entry, then Describe either refuses the entry
 * or fills in the member; the first failure ends the walk until Rewind. Header reads go through
 * the cached Io, while the local extra field is read straight from the source. SpansOverlap shares
 * none of this state and works on spans its caller supplies.
 */
#include "payload/zip/zip_reader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "payload/zip/attributes.h"
#include "payload/zip/file_times.h"
#include "payload/zip/little_endian.h"

namespace {
constexpr std::size_t kLocalHeaderSize = 30;
// Name and extra field lengths are 16-bit in the format, so 65,535 bytes is the longest either can
// be; the extra byte leaves room for the terminator after a name.
constexpr std::size_t kNameBufferSize = 65536;
constexpr std::uint64_t kNo32BitValue = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Steps from record to record: two bytes of id, two of length, then the payload. A length that
// points past the end simply stops the loop, because the next header must fit whole. With size 12
// and a first record of length 4, `at` goes from 0 to 8 and the header in bytes 8 to 11 is still
// examined.
bool HasZip64Block(const std::uint8_t* extra, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size;) {
        const unsigned id = Le16(extra + at);
        const unsigned length = Le16(extra + at + 2);
        if (id == kZip64ExtraId) return true;
        at += 4 + length;
    }
    return false;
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

    std::size_t Read(void* out, std::size_t size) {
        auto* dest = static_cast<std::uint8_t*>(out);
        std::size_t done = 0;
        // A request this large goes directly into the caller's buffer with one source read and
        // leaves both cached blocks as they were.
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
        // A read may cross from one block into the next. With bytes 0 to 4095 cached, position
        // 4090 and size 10, the first pass copies 6 bytes, then Fill loads a block starting at
        // 4096 and the second pass copies the other 4.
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
    auto io = std::make_unique<Io>(source);
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Io::OpenCb;
    functions.zread_file = &Io::ReadCb;
    functions.zwrite_file = &Io::WriteCb;
    functions.ztell64_file = &Io::TellCb;
    functions.zseek64_file = &Io::SeekCb;
    functions.zclose_file = &Io::CloseCb;
    functions.zerror_file = &Io::ErrorCb;
    // This address stays good when the unique_ptr is moved into the reader, since the Io itself
    // does not move. The function table may be a local because minizip copies it.
    functions.opaque = io.get();
    unzFile handle = unzOpen2_64("", &functions);
    if (!handle) return nullptr;
    unz_global_info64 global{};
    // More entries than a 16-bit count can hold means ZIP64, which is not taken.
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK || global.number_entry > 0xFFFF) {
        // No reader owns the handle yet, so it is closed by hand, while `io` is still alive for
        // the close callback.
        unzClose(handle);
        return nullptr;
    }
    auto reader = std::unique_ptr<ZipReader>(new ZipReader(std::move(io), handle));
    reader->entryCount_ = static_cast<std::uint32_t>(global.number_entry);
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

// Undescribable is returned once and further calls give End, so a caller must act on it at once or
// it will look like a normal finish.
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
        return Step::Undescribable;
    }
    // Clears what an earlier entry left. Describe writes its fields only after its last check, so
    // a refused entry carries its index and defaults otherwise.
    member = MemberInfo{};
    member.index = next_++;
    const Step step = Describe(member);
    if (step != Step::Described) ended_ = true;
    return step;
}

ZipReader::Step ZipReader::Describe(MemberInfo& member) {
    unzFile file = static_cast<unzFile>(handle_);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nameBuffer_.data(), static_cast<uLong>(nameBuffer_.size()),
                                centralExtra_.data(), static_cast<uLong>(centralExtra_.size()), nullptr, 0) != UNZ_OK)
        return Step::Undescribable;
    // minizip quietly takes ZIP64 sizes from the extra field; such members are not taken.
    if (HasZip64Block(centralExtra_.data(), std::min<std::size_t>(info.size_file_extra, centralExtra_.size())))
        return Step::Undescribable;
    // minizip would hand back inflated ciphertext, or pass other methods through raw.
    if (info.flag & (kFlagEncrypted | kFlagStrongEncryption)) return Step::Undescribable;
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated)
        return Step::Undescribable;
    // The all-ones value marks a size kept in a ZIP64 record. Refusing it and anything above also
    // lets the casts to 32 bits below keep the whole value.
    if (info.compressed_size >= kNo32BitValue || info.uncompressed_size >= kNo32BitValue)
        return Step::Undescribable;

    // Raw: the local header is checked, but nothing is inflated or summed here.
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(file, &method, &level, 1) != UNZ_OK) return Step::Undescribable;
    // Both the data position and the local extra field's length can be asked only while the member
    // is open, so they come before the close. A null buffer asks for the length alone.
    const ZPOS64_T dataOffset = unzGetCurrentFileZStreamPos64(file);
    const int extraSize = unzGetLocalExtrafield(file, nullptr, 0);
    unzCloseCurrentFile(file);
    // Works back from the data to the header. With data at 100, a 10-byte name and 20 extra bytes,
    // headerBytes is 60, so the header starts at 40 and the extra field at 80. A negative
    // extraSize would wrap in this sum, which is why the next line tests it before using the
    // result.
    const std::uint64_t headerBytes = kLocalHeaderSize + info.size_filename + static_cast<std::uint64_t>(extraSize);
    if (extraSize < 0 || dataOffset < headerBytes) return Step::Undescribable;

    // Read through the source itself: minizip forgets the bytes before the archive here.
    extra_.resize(static_cast<std::size_t>(extraSize));
    if (extraSize > 0) {
        const std::uint64_t at = dataOffset - static_cast<std::uint64_t>(extraSize);
        if (io_->source.ReadAt(at, extra_.data(), extra_.size()) != static_cast<std::ptrdiff_t>(extra_.size()))
            return Step::Undescribable;
    }

    // Copies by length, so a zero byte inside the name is kept instead of cutting it short.
    member.nameBytes.assign(nameBuffer_.data(), info.size_filename);
    member.flags = static_cast<std::uint32_t>(info.flag);
    member.method = static_cast<std::uint32_t>(info.compression_method);
    member.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
    member.attributes = MapExternalAttributes(member.externalAttributes, member.nameBytes);
    member.directory = IsDirectoryMember(member.externalAttributes, member.nameBytes);
    member.times = MemberTimes(static_cast<std::uint32_t>(info.dosDate), extra_);
    member.crc = static_cast<std::uint32_t>(info.crc);
    member.compressedSize = static_cast<std::uint32_t>(info.compressed_size);
    member.uncompressedSize = static_cast<std::uint32_t>(info.uncompressed_size);
    member.dataOffset = dataOffset;
    member.headerOffset = dataOffset - headerBytes;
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
