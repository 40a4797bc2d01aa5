#pragma once
// The members of an archive in central-directory order, each followed by its data,
// handed to a consumer on the walk's own thread. With `overlap`, a second thread reads
// and streams ahead into a bounded pool of pieces, and a few more inflate the small
// members that follow whole, each on its own, so that inflating hides behind what the
// consumer does with the disk; the consumer sees the same calls in the same order
// either way, and nothing it can observe changes.
#include <cstdint>
#include <vector>

#include "payload/zip/member_decoder.h"
#include "payload/zip/zip_reader.h"

class MemberConsumer {
public:
    virtual ~MemberConsumer() = default;
    // Each returns false to end the run; nothing more is handed over then.
    [[nodiscard]] virtual bool Member(const MemberInfo& member) = 0;
    // Only for file members, after Member.
    [[nodiscard]] virtual bool Piece(const std::uint8_t* data, std::size_t size) = 0;
    [[nodiscard]] virtual bool End(DecodeResult decoded) = 0;
    // No further member: the walk reached the end, or (false) a member could not be
    // described.
    virtual void Ended(bool walkedToEnd) = 0;
};

// What reading ahead may hold at once, whatever the archive: streamed pieces, and small
// members inflated whole (with their packed bytes) waiting for their turn.
inline constexpr std::size_t kPoolPieces = 8;                      // 2 MiB of streamed pieces
inline constexpr std::size_t kAheadBytes = 3 * 1024 * 1024;        // small members being inflated
inline constexpr std::size_t kQueuedWholeBytes = 1024 * 1024;      // inflated, not yet taken

// How many threads inflate small members ahead: a few, and fewer on a small machine.
[[nodiscard]] unsigned AheadInflaters();

// Hands over members 0 to `count` - 1 of `zip` (rewound), and then Ended. A file member
// flagged in `leave` (by index) is handed over as Member alone, as a folder is: its data
// is neither read nor inflated.
void StreamMembers(ZipReader& zip, ArchiveSource& source, std::uint32_t count, MemberConsumer& consumer,
                   bool overlap, const std::vector<bool>& leave = {});
