#pragma once
// What stopped a step of the work on a game folder, and the path it concerns: the one
// answer of every step of the install, the uninstall and the recovery
// (docs/transaction.md), and what the steps hand back besides. The actions turn it into
// the player's words.
#include <cstdint>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/extract/file_system.h"
#include "payload/extract/member_names.h"
#include "platform/text.h"

enum class Cause {
    None,
    // Opening the folder; nothing was changed.
    Busy,               // another installer works on the folder now
    NewerInstaller,     // a newer installer's journal or record is there
    InterruptedHeld,    // a transaction cut short could not be finished: another program holds `path`
    InterruptedDenied,  // the same, the disk refusing `path` with access denied (an administrator's run could)
    // The archive; `path` names the member where one is named.
    ArchiveMissing,
    ArchiveDamaged,
    ArchiveInUse,       // another program holds database.bin; the archive may be whole
    BadMemberName,      // a member name Windows cannot use: `path` is the name
    SameFileTwice,      // two members Windows takes for one: `path` is the two names, a line
                        // each, or where they met when staging found it
    NameClash,          // one name both a file and a folder: `path` is the two names, a line each
    // A whole archive of a kind the installer does not take: the translation group must repack it.
    EncryptedMember,    // with a password: `path` is the member
    MethodNotRead,      // compressed in a way the installer does not read: `path` is the member
    DataInFront,        // with bytes in front (a self-extracting program's)
    NoMembers,          // empty
    // The game folder.
    FolderInTheWay,     // a folder where the patch has a file: `path`
    FileInTheWay,       // a file where the patch has a folder: `path`
    ReadOnlyDrive,
    FileInUse,          // `path` when known
    AccessDenied,       // the folder takes no change: an administrator's run could
    DiskFull,
    DiskTrouble,        // the disk refused for another reason; `path` when known
    Blocked,            // security software removed or blocks `path`
    OtherDrive,         // `path`, a folder of the game, lies on another drive (a link): renames cannot reach it
    NotRestored,        // a step failed and its undo could not finish either: the journal stays
};

struct [[nodiscard]] Problem {
    Cause cause = Cause::None;
    Text path;

    // True when something stopped the step.
    explicit operator bool() const noexcept { return cause != Cause::None; }
    bool operator==(const Problem&) const = default;
};

// A file the player will start, checked where it went, as the start opens it
// (install/in_place_check.h).
struct FileToCheck {
    Text path;  // full, where the file is now
    std::uint64_t size = 0;  // as it was written
};

// What an uninstall left because the player changed it since the install (full paths),
// and, for those among them that had replaced a game file, where its original went.
struct UninstallKept {
    std::vector<Text> keptChanged;
    std::vector<Text> originalsBeside;
};

// What a refusal of the disk means for the player. Nothing refused, or a folder of a
// member missing: the archive is at fault.
[[nodiscard]] Cause CauseOf(DiskError error) noexcept;
// The reason for a walk's result: a member's name first, then what staging met.
[[nodiscard]] Problem ProblemOfWalk(WalkResult result, const RefusedName& refused, const Problem& staging);
