#pragma once
// The number an ExtractProgress event carries, and where the walk sends it.
#include <cstdint>

// index / count * 100 in double precision, divided first, truncated: the event after
// member 29 of 100 carries 28. A count of 0 gives 0.
[[nodiscard]] std::int32_t ProgressValue(std::uint32_t index, std::uint32_t count);

// What the receiver of a report asks of the walk.
enum class SinkReply { Continue, StopAfterThisMember };

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    [[nodiscard]] virtual SinkReply Report(std::int32_t percent) = 0;
    // Called often while the walk works, between members and between the pieces of one,
    // so that a receiver on a window's thread can keep that window answering through a
    // long member. Cheap when there is nothing to do; never changes the walk.
    virtual void Pulse() noexcept {}
};
