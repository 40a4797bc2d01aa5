#pragma once
// The ZIP component's extraction: unpacks an archive into a folder on the real disk,
// member by member, reporting to the sink after each member and once at the end. The
// sink that raises the component's ExtractProgress event (event 1) and keeps the windows
// answering is the program's own (actions/component_progress.h).
#include <cstdint>

#include "payload/extract/progress.h"
#include "platform/text.h"

// 1: the walk reached its end, or the sink stopped it. 0: the archive was found but the
// extraction failed. -1: an argument is empty, or the archive path names nothing.
[[nodiscard]] std::int32_t ExtractArchive(ProgressSink& sink, const Text& archivePath, const Text& targetFolder);
