#include "payload/zip/member_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <new>

struct MemberDecoder::Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

MemberDecoder::MemberDecoder()
    : inflater_(std::make_unique<Inflater>()), input_(std::make_unique<std::uint8_t[]>(kPieceSize)) {
    if (!inflater_->ready) throw std::bad_alloc();
}

MemberDecoder::~MemberDecoder() = default;

DecodeResult MemberDecoder::Decode(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver) {
    return member.method == kMethodStored ? Stored(source, member, receiver) : Deflated(source, member, receiver);
}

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
    z.avail_in = 0;
    std::uint8_t* piece = nullptr;
    std::size_t filled = 0;

    const auto flush = [&] {
        if (piece) receiver.Submit(piece, filled);
        piece = nullptr;
        filled = 0;
    };

    for (;;) {
        if (z.avail_in == 0 && inputLeft > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, inputLeft));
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
        if (status != Z_OK && status != Z_BUF_ERROR) {
            flush();
            return DecodeResult::DataError;
        }
        if (filled == kPieceSize) flush();
        // No progress with all input used: the stream was cut off.
        if (made == 0 && inBefore == z.avail_in && z.avail_in == 0 && inputLeft == 0) {
            flush();
            return DecodeResult::Short;
        }
    }
}
