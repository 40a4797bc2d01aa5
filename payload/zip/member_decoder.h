#pragma once
// Turns one member's stored or deflated bytes into pieces of at most 16 KiB, and says
// whether the data is whole: a member must yield exactly its declared size.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "payload/zip/archive_source.h"
#include "payload/zip/zip_reader.h"

// Where the pieces go. Acquire gives a buffer of kPieceSize bytes, or null when the
// receiver wants no more of this member; Submit hands the filled part on.
class PieceReceiver {
public:
    virtual ~PieceReceiver() = default;
    virtual std::uint8_t* Acquire() = 0;
    virtual void Submit(std::uint8_t* piece, std::size_t size) = 0;
};

enum class DecodeResult {
    Whole,
    ReadError,  // the archive could not be read
    DataError,  // deflate data is damaged
    Short,      // the data ends before the declared size
    Long,       // the data goes on past the declared size; nothing past it is handed on
    Stopped,    // the receiver asked to stop
};

// Reusable state for decoding many members: one inflate stream and one input buffer.
class MemberDecoder {
public:
    MemberDecoder();
    ~MemberDecoder();
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    [[nodiscard]] DecodeResult Decode(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver);

private:
    [[nodiscard]] DecodeResult Stored(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver);
    [[nodiscard]] DecodeResult Deflated(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver);

    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    std::unique_ptr<std::uint8_t[]> input_;
};
