#pragma once
// The whole of one extraction, on any file system: the argument and archive tests,
// counting, the member walk and its three ends (walked to the end, failed, cancelled).
#include <cstdint>

#include "payload/extract/file_system.h"
#include "payload/extract/member_names.h"
#include "payload/extract/progress.h"

// The member name that ended a failed walk, and why it was refused.
struct RefusedName {
    NameVerdict verdict = NameVerdict::Accepted;
    Text name;  // as decoded; "" when it could not be
};

struct WalkOptions {
    bool overlapWrites = true;  // inflate on a second thread, ahead of the writing
    RefusedName* refusedName = nullptr;  // filled in when a name ends the walk
};

// How the walk ended; the numbers are the ones the ZIP component gives (extract_archive.h).
enum class WalkResult : std::int32_t {
    NoArchive = -1,  // an empty argument, or an archive path that names nothing
    Failed = 0,
    Finished = 1,    // the walk reached its end, or the sink stopped it
};

[[nodiscard]] WalkResult RunExtraction(FileSystem& fs, ProgressSink& sink, const Text& archivePath,
                                       const Text& targetFolder, const WalkOptions& options = {});
