#pragma once
// A progress sink that records each event, and can answer "stop" at a chosen one.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "payload/extract/progress.h"

class RecordingSink final : public ProgressSink {
public:
    std::vector<std::int32_t> events;
    std::optional<std::size_t> cancelAt;  // the event (counted from 0) that answers false
    std::function<void(std::int32_t)> onEvent;

    SinkReply Report(std::int32_t percent) override;
};
