#pragma once
// The ZIP component's ExtractProgress event (event 1) as the extraction's progress sink:
// raised only while the component's window exists; an answer of false stops the walk,
// unless the handler closed the window meanwhile.
#include "payload/extract/progress.h"
#include "platform/window_table.h"

class ComponentProgress final : public ProgressSink {
public:
    explicit ComponentProgress(UnitRef component) : component_(component) {}
    [[nodiscard]] SinkReply Report(std::int32_t percent) override;
    // The walk runs on the dialog's thread: its windows repaint and answer meanwhile.
    void Pulse() noexcept override;

private:
    UnitRef component_;
};
