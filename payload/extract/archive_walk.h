#pragma once
// The whole of one extraction, on any file system: the argument and archive tests,
// counting, the member walk and its three ends (walked to the end, failed, cancelled).
#include <cstdint>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/extract/member_names.h"
#include "payload/extract/progress.h"

// Why the walk refused an archive that is whole but not one it takes, naming the members
// concerned. Damage, and what the disk refused, are not among these: the walk's result
// and the file system tell those.
enum class Refusal {
    None,
    BadName,        // a name Windows cannot hold: `verdict` says why
    Encrypted,      // `name` is the first encrypted member
    Method,         // `name` is compressed with `method`, which the walk does not read
    DataInFront,    // bytes before the archive (a self-extracting program's, or junk)
    NoMembers,
    FileAndFolder,  // `name` and `otherName` make one name both a file and a folder
    SameName,       // `name` and `otherName` land on one file, as Windows compares names
};

// The refusal that ended a failed walk, if it was one.
struct RefusedName {
    Refusal refusal = Refusal::None;  // BadName whenever `verdict` is not Accepted
    NameVerdict verdict = NameVerdict::Accepted;
    Text name;       // decoded as the player can read it (ShownMemberName); "" when it cannot be
    Text otherName;  // the member it clashes with
    std::uint32_t method = 0;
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
