/*
 * Passes extraction progress to a component as events and turns the handler's answer into a reply
 * for the walk.
 */
#include "actions/component_progress.h"

#include "platform/framework.h"

namespace {
constexpr int kExtractProgress = 1;
}  // namespace

SinkReply ComponentProgress::Report(std::int32_t percent) {
    // With the window gone, no event is raised and the extraction carries on.
    if (!UnitWindowExists(component_)) return SinkReply::Continue;
    const EventReply reply = RaiseUnitEvent(component_, kExtractProgress, percent);
    return reply == EventReply::False && UnitWindowExists(component_) ? SinkReply::StopAfterThisMember
                                                                      : SinkReply::Continue;
}

void ComponentProgress::Pulse() noexcept { KeepWindowsAnswering(); }
