#pragma once
// The whole of one extraction, on any file system: the argument and archive tests,
// counting, the member walk and its three ends (walked to the end, failed, cancelled).
#include <cstdint>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/extract/member_names.h"
#include "payload/extract/progress.h"

// The member name that ended a failed walk, and why it was refused.
struct RefusedName {
    NameVerdict verdict = NameVerdict::Accepted;
    Text name;  // as decoded; "" when it could not be
};

// One member as the walk will write it, known from the central directory alone.
struct MemberAhead {
    Text full;  // where it goes, made full; empty for a name the walk will refuse
    bool folder = false;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Shown every member before anything is written, it answers which file members are
// already on the disk as the archive has them: the walk leaves those as they are, and
// only counts them in its progress.
class MembersAhead {
public:
    virtual ~MembersAhead() = default;
    // One flag per member, in the order given: true for a file to leave as it is.
    [[nodiscard]] virtual std::vector<bool> AlreadyThere(const std::vector<MemberAhead>& members) = 0;
};

struct WalkOptions {
    bool overlapWrites = true;  // inflate on a second thread, ahead of the writing
    RefusedName* refusedName = nullptr;  // filled in when a name ends the walk
    MembersAhead* ahead = nullptr;  // asked before the walk writes anything
};

// How the walk ended; the numbers are the ones the ZIP component gives (extract_archive.h).
enum class WalkResult : std::int32_t {
    NoArchive = -1,  // an empty argument, or an archive path that names nothing
    Failed = 0,
    Finished = 1,    // the walk reached its end, or the sink stopped it
};

[[nodiscard]] WalkResult RunExtraction(FileSystem& fs, ProgressSink& sink, const Text& archivePath,
                                       const Text& targetFolder, const WalkOptions& options = {});
