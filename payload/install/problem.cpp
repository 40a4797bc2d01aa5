/*
 * Maps a disk error to a cause, and the end of an archive walk to a problem with the name or path
 * it concerns. For a walk the first reason that applies wins: no archive, a name not accepted, a
 * refusal, then what staging met.
 */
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
        case DiskError::ArchiveHeld: return Cause::ArchiveInUse;
        // These have no cause of their own, so they leave the switch and become DiskTrouble.
        case DiskError::AlreadyExists:
        case DiskError::NameTooLong:
        case DiskError::Other: break;
    }
    return Cause::DiskTrouble;
}

Problem ProblemOfWalk(WalkResult result, const RefusedName& refused, const Problem& staging) {
    if (result == WalkResult::Finished) return {};
    if (result == WalkResult::NoArchive) return {Cause::ArchiveMissing, {}};
    if (refused.verdict != NameVerdict::Accepted) {
        // Bytes that are no name at all in the code page they claim.
        if (refused.verdict == NameVerdict::BadEncoding) return {Cause::ArchiveDamaged, {}};
        return {Cause::BadMemberName, refused.name};
    }
    const Text both = refused.name + L"\r\n" + refused.otherName;
    switch (refused.refusal) {
        case Refusal::Encrypted: return {Cause::EncryptedMember, refused.name};
        case Refusal::Method: return {Cause::MethodNotRead, refused.name};
        case Refusal::DataInFront: return {Cause::DataInFront, {}};
        case Refusal::NoMembers: return {Cause::NoMembers, {}};
        case Refusal::FileAndFolder: return {Cause::NameClash, both};
        case Refusal::SameName: return {Cause::SameFileTwice, both};
        // Neither settles the cause here, so what staging met decides below.
        case Refusal::BadName:
        case Refusal::None: break;
    }
    // The walk did not finish, yet no name, refusal or staging problem explains it. Returning the
    // empty staging problem would read as success.
    if (!staging) return {Cause::ArchiveDamaged, {}};
    return staging;
}
