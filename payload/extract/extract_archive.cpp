#include "payload/extract/extract_archive.h"

#include "payload/extract/archive_walk.h"
#include "payload/extract/win32_file_system.h"
#include "platform/framework.h"

namespace {
constexpr int kExtractProgress = 1;
}  // namespace

SinkReply ComponentProgress::Report(std::int32_t percent) {
    if (!UnitWindowExists(component_)) return SinkReply::Continue;
    const EventReply reply = RaiseUnitEvent(component_, kExtractProgress, percent);
    return reply == EventReply::False && UnitWindowExists(component_) ? SinkReply::StopAfterThisMember
                                                                      : SinkReply::Continue;
}

void ComponentProgress::Pulse() noexcept { KeepWindowsAnswering(); }

std::int32_t ExtractArchive(UnitRef component, const Text& archivePath, const Text& targetFolder) {
    Win32FileSystem fs;
    ComponentProgress progress(component);
    return static_cast<std::int32_t>(RunExtraction(fs, progress, archivePath, targetFolder));
}
