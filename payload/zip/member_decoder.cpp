/*
 * Decodes one archive member by either of two routes. The whole route reads all the packed bytes
 * into a pooled buffer and inflates them in one libdeflate call. The streaming route copies or
 * inflates into pieces taken from the receiver, keeps a running CRC-32 of what it submits in crc_,
 * and compares that at the end. The zlib stream, the input buffer and crc_ are reused between
 * members, so a decoder handles one member at a time.
 */
#include "payload/zip/member_decoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace {
// Compressed input is read in pieces of this; its data then streams out in kPieceSize.
constexpr std::size_t kInputSize = 64 * 1024;

// Hands the pieces on while summing them.
class Summing final : public PieceReceiver {
public:
    Summing(PieceReceiver& inner, std::uint32_t& crc) : inner_(inner), crc_(crc) {}
    std::uint8_t* Acquire() override { return inner_.Acquire(); }
    void Submit(std::uint8_t* piece, std::size_t size) override {
        // Summed before the piece is passed on: once submitted, the buffer is the receiver's,
        // which may let another thread read or refill it.
        crc_ = libdeflate_crc32(crc_, piece, size);
        inner_.Submit(piece, size);
    }

private:
    PieceReceiver& inner_;
    std::uint32_t& crc_;
};
}  // namespace

struct MemberDecoder::Inflater {
    z_stream stream{};
    bool ready = false;
    libdeflate_decompressor* whole = nullptr;
    Inflater() {
        // Negative window bits select raw deflate, without zlib's header and trailer, which is how
        // ZIP members hold it.
        ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        whole = libdeflate_alloc_decompressor();
    }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
        if (whole) libdeflate_free_decompressor(whole);
    }
};

MemberDecoder::MemberDecoder()
    : inflater_(std::make_unique<Inflater>()), input_(std::make_unique<std::uint8_t[]>(kInputSize)) {
    // Throwing here still destroys inflater_, whose destructor frees whichever of the two was set
    // up.
    if (!inflater_->ready || !inflater_->whole) throw std::bad_alloc();
}

MemberDecoder::~MemberDecoder() = default;

bool MemberDecoder::InflatesWhole(const MemberInfo& member) {
    return !member.directory && member.method == kMethodDeflated && member.compressedSize <= kWholeMemberLimit &&
           member.uncompressedSize <= kWholeMemberLimit;
}

WholeData MemberDecoder::InflateWhole(ArchiveSource& source, const MemberInfo& member, WholeBuffers& buffers) {
    // Small by InflatesWhole: the sizes fit a 32-bit size_t.
    const auto packedSize = static_cast<std::size_t>(member.compressedSize);
    const auto size = static_cast<std::size_t>(member.uncompressedSize);
    const WholeData packed = buffers.Take(packedSize);
    std::size_t have = 0;
    // A read may bring fewer bytes than asked, so the loop goes on from have until all are there.
    while (have < packedSize) {
        const std::ptrdiff_t got = source.ReadAt(member.dataOffset + have, packed.get() + have, packedSize - have);
        if (got <= 0) return nullptr;
        have += static_cast<std::size_t>(got);
    }
    WholeData data = buffers.Take(size);
    // Without a count of what was made, anything but exactly the declared size fails.
    const bool whole = libdeflate_deflate_decompress(inflater_->whole, packed.get(), packedSize, data.get(),
                                                     size, nullptr) == LIBDEFLATE_SUCCESS &&
                       libdeflate_crc32(0, data.get(), size) == member.crc;
    return whole ? std::move(data) : nullptr;
}

DecodeResult MemberDecoder::Decode(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver) {
    crc_ = 0;
    Summing summing(receiver, crc_);
    const DecodeResult decoded =
        member.method == kMethodStored ? Stored(source, member, summing) : Deflated(source, member, summing);
    // The checksum is compared only after a Whole result, so a short, long or damaged member keeps
    // its more exact verdict.
    return decoded == DecodeResult::Whole && crc_ != member.crc ? DecodeResult::BadChecksum : decoded;
}

// With 100 stored bytes and 80 declared, 80 are handed on and the result is Long; with 80 stored
// and 100 declared, all 80 are handed on and the result is Short.
DecodeResult MemberDecoder::Stored(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver) {
    const std::uint64_t declared = member.uncompressedSize;
    std::uint64_t done = 0;
    // Reading never goes past the declared size: more stored bytes than that is a fault.
    const std::uint64_t toRead = std::min<std::uint64_t>(member.compressedSize, declared);
    while (done < toRead) {
        std::uint8_t* piece = receiver.Acquire();
        if (!piece) return DecodeResult::Stopped;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, toRead - done));
        const std::ptrdiff_t got = source.ReadAt(member.dataOffset + done, piece, want);
        // An acquired piece is submitted even when the read brought nothing, with size 0, since
        // that is how a pooling receiver gets its buffer back.
        if (got > 0) receiver.Submit(piece, static_cast<std::size_t>(got));
        else receiver.Submit(piece, 0);
        if (got < 0) return DecodeResult::ReadError;
        if (got == 0) return DecodeResult::Short;
        done += static_cast<std::uint64_t>(got);
    }
    if (member.compressedSize > declared) return DecodeResult::Long;
    return done == declared ? DecodeResult::Whole : DecodeResult::Short;
}

DecodeResult MemberDecoder::Deflated(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver) {
    z_stream& z = inflater_->stream;
    if (inflateReset(&z) != Z_OK) return DecodeResult::DataError;
    const std::uint64_t declared = member.uncompressedSize;
    // Some tools store an empty member as "deflated" with no data at all.
    if (member.compressedSize == 0 && declared == 0) return DecodeResult::Whole;

    std::uint64_t inputLeft = member.compressedSize;
    std::uint64_t inputAt = member.dataOffset;
    std::uint64_t produced = 0;
    // inflateReset leaves avail_in alone, so input left over from the previous member would
    // otherwise be inflated as part of this one.
    z.avail_in = 0;
    std::uint8_t* piece = nullptr;
    std::size_t filled = 0;

    const auto flush = [&] {
        if (piece) receiver.Submit(piece, filled);
        piece = nullptr;
        filled = 0;
    };

    for (;;) {
        // Refilled only when zlib has used up input_, since a read overwrites it from the start.
        if (z.avail_in == 0 && inputLeft > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kInputSize, inputLeft));
            const std::ptrdiff_t got = source.ReadAt(inputAt, input_.get(), want);
            if (got <= 0) {
                flush();
                return got < 0 ? DecodeResult::ReadError : DecodeResult::Short;
            }
            z.next_in = input_.get();
            z.avail_in = static_cast<uInt>(got);
            inputAt += static_cast<std::uint64_t>(got);
            inputLeft -= static_cast<std::uint64_t>(got);
        }
        if (!piece) {
            piece = receiver.Acquire();
            if (!piece) return DecodeResult::Stopped;
        }
        z.next_out = piece + filled;
        z.avail_out = static_cast<uInt>(kPieceSize - filled);
        const uInt inBefore = z.avail_in;
        const int status = inflate(&z, Z_SYNC_FLUSH);
        const std::size_t made = kPieceSize - filled - z.avail_out;
        // produced never exceeds declared, so the subtraction cannot wrap. With 100 declared, 90
        // produced and 20 just made, filled grows by 10 and the other 10 are dropped.
        if (produced + made > declared) {
            filled += static_cast<std::size_t>(declared - produced);
            flush();
            return DecodeResult::Long;
        }
        produced += made;
        filled += made;
        if (status == Z_STREAM_END) {
            flush();
            return produced == declared ? DecodeResult::Whole : DecodeResult::Short;
        }
        // Z_BUF_ERROR only means that inflate could not move on with the input it had; the next
        // round refills it, or the check below ends the loop.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            flush();
            return DecodeResult::DataError;
        }
        // Handing a full piece on at once means inflate is always called with room for output, so
        // a call that makes nothing points to missing input.
        if (filled == kPieceSize) flush();
        // No progress with all input used: the stream was cut off.
        if (made == 0 && inBefore == z.avail_in && z.avail_in == 0 && inputLeft == 0) {
            flush();
            return DecodeResult::Short;
        }
    }
}
