/*
 * Records each percentage, then answers stop only for the event at index cancelAt.
 */
#include "tests/payload/recording.h"

SinkReply RecordingSink::Report(std::int32_t percent) {
    events.push_back(percent);
    if (onEvent) onEvent(percent);
    return cancelAt && *cancelAt == events.size() - 1 ? SinkReply::StopAfterThisMember : SinkReply::Continue;
}
