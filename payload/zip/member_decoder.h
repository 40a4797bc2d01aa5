#pragma once
// Turns one member's stored or deflated bytes into its data, and says whether the data
// is whole: a member must yield exactly its declared size and CRC-32. A small deflated
// member is inflated whole in one call; any other is streamed in pieces.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "payload/zip/archive_source.h"
#include "payload/zip/whole_buffers.h"
#include "payload/zip/zip_reader.h"

// A deflated member of at most this many bytes, packed and unpacked, is inflated whole.
inline constexpr std::uint32_t kWholeMemberLimit = 1024 * 1024;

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
    ReadError,    // the archive could not be read
    DataError,    // deflate data is damaged
    Short,        // the data ends before the declared size
    Long,         // the data goes on past the declared size; nothing past it is handed on
    BadChecksum,  // the declared size, but not the declared CRC-32
    Stopped,      // the receiver asked to stop
};

// Reusable state for decoding many members: one inflate stream, one whole-member
// inflater and the input buffers. Each thread that decodes has its own.
class MemberDecoder {
public:
    MemberDecoder();
    ~MemberDecoder();
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    [[nodiscard]] static bool InflatesWhole(const MemberInfo& member);
    // For a member that InflatesWhole: its data, in a buffer of the pool, when it
    // inflates to exactly its declared size and CRC-32. Empty otherwise: Decode then
    // streams it, and says why.
    [[nodiscard]] WholeData InflateWhole(ArchiveSource& source, const MemberInfo& member, WholeBuffers& buffers);
    [[nodiscard]] DecodeResult Decode(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver);

private:
    [[nodiscard]] DecodeResult Stored(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver);
    [[nodiscard]] DecodeResult Deflated(ArchiveSource& source, const MemberInfo& member, PieceReceiver& receiver);

    struct Inflater;
    std::unique_ptr<Inflater> inflater_;
    std::unique_ptr<std::uint8_t[]> input_;
    std::uint32_t crc_ = 0;             // of what was handed on so far
};
