#include "payload/install/problem.h"

Cause CauseOf(DiskError error) noexcept {
    switch (error) {
        case DiskError::None:
        case DiskError::PathNotFound: return Cause::ArchiveDamaged;
        case DiskError::InUse: return Cause::FileInUse;
        case DiskError::AccessDenied: return Cause::AccessDenied;
        case DiskError::WriteProtected: return Cause::ReadOnlyDrive;
        case DiskError::DiskFull: return Cause::DiskFull;
        case DiskError::Blocked: return Cause::Blocked;
        case DiskError::AlreadyExists:
        case DiskError::NameTooLong:
        case DiskError::Other: break;
    }
    return Cause::DiskTrouble;
}

Problem ProblemOfWalk(WalkResult result, const RefusedName& refused, const Problem& staging) {
    if (result == WalkResult::Finished) return {};
    if (result == WalkResult::NoArchive) return {Cause::ArchiveMissing, {}};
    switch (refused.verdict) {
        case NameVerdict::BadCharacter:
        case NameVerdict::DeviceName:
        case NameVerdict::Colon:
        case NameVerdict::ParentLevel:
        case NameVerdict::Reserved: return {Cause::BadMemberName, refused.name};
        case NameVerdict::Accepted: break;
        default: return {Cause::ArchiveDamaged, {}};  // bytes that are no name at all
    }
    if (!staging) return {Cause::ArchiveDamaged, {}};
    return staging;
}
