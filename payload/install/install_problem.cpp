// The reasons for an install's failure, decided from what failed. Apart from the
// transaction, which needs the real disk, so that the decision builds anywhere.
#include "payload/install/install_transaction.h"

InstallFailure ClassifyInstallFailure(WalkResult result, DiskError firstError) noexcept {
    if (result == WalkResult::Finished) return InstallFailure::None;
    if (result == WalkResult::NoArchive) return InstallFailure::ArchiveMissing;
    switch (firstError) {
        case DiskError::None:
        case DiskError::PathNotFound:
            // Nothing the disk refused, or a folder of a member missing: the archive is at fault.
            return InstallFailure::ArchiveDamaged;
        case DiskError::InUse: return InstallFailure::FileInUse;
        case DiskError::AccessDenied: return InstallFailure::FolderNotWritable;
        case DiskError::WriteProtected: return InstallFailure::ReadOnlyDrive;
        case DiskError::DiskFull: return InstallFailure::DiskFull;
        case DiskError::Blocked: return InstallFailure::Blocked;
        case DiskError::ArchiveHeld: return InstallFailure::ArchiveInUse;
        case DiskError::AlreadyExists:
        case DiskError::NameTooLong:
        case DiskError::Other: break;
    }
    return InstallFailure::DiskTrouble;
}

InstallProblem ClassifyInstall(WalkResult result, const RefusedName& refused, const StagingProblem& staging) {
    if (result == WalkResult::Finished) return {};
    if (result == WalkResult::NoArchive) return {InstallFailure::ArchiveMissing, {}};
    if (refused.verdict != NameVerdict::Accepted) {
        // Bytes that are no name at all in the code page they claim.
        if (refused.verdict == NameVerdict::BadEncoding) return {InstallFailure::ArchiveDamaged, {}};
        return {InstallFailure::BadMemberName, refused.name};
    }
    const Text both = refused.name + L"\r\n" + refused.otherName;
    switch (refused.refusal) {
        case Refusal::Encrypted: return {InstallFailure::EncryptedMember, refused.name};
        case Refusal::Method: return {InstallFailure::MethodNotRead, refused.name};
        case Refusal::DataInFront: return {InstallFailure::DataInFront, {}};
        case Refusal::NoMembers: return {InstallFailure::NoMembers, {}};
        case Refusal::FileAndFolder: return {InstallFailure::NameClash, both};
        case Refusal::SameName: return {InstallFailure::SameFileTwice, both};
        case Refusal::BadName:
        case Refusal::None: break;
    }
    switch (staging.kind) {
        case StagingProblem::Kind::None: return {InstallFailure::ArchiveDamaged, {}};
        case StagingProblem::Kind::FolderInTheWay: return {InstallFailure::FolderInTheWay, staging.path};
        case StagingProblem::Kind::FileInTheWay: return {InstallFailure::FileInTheWay, staging.path};
        case StagingProblem::Kind::SameFileTwice: return {InstallFailure::SameFileTwice, staging.path};
        case StagingProblem::Kind::Disk: break;
    }
    return {ClassifyInstallFailure(result, staging.error), staging.path};
}
