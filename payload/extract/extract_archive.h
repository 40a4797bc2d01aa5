#pragma once
// The ZIP component's extraction: unpacks an archive into a folder, member by member,
// raising the component's ExtractProgress event (event 1) after each member and once
// at the end.
#include <cstdint>

#include "payload/extract/progress.h"
#include "platform/text.h"
#include "platform/window_table.h"

// 1: the walk reached its end, or the event's handler cancelled it by answering false.
// 0: the archive was found but the extraction failed. -1: an argument is empty, or the
// archive path names nothing.
[[nodiscard]] std::int32_t ExtractArchive(UnitRef component, const Text& archivePath, const Text& targetFolder);

// The component's event as a progress sink: raised only while the component's window
// exists; an answer of false cancels, unless the handler closed the window meanwhile.
class ComponentProgress final : public ProgressSink {
public:
    explicit ComponentProgress(UnitRef component) : component_(component) {}
    [[nodiscard]] SinkReply Report(std::int32_t percent) override;
    // The walk runs on the dialog's thread: its windows repaint and answer meanwhile.
    void Pulse() noexcept override;

private:
    UnitRef component_;
};
