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
    switch (refused.verdict) {
        case NameVerdict::BadCharacter:
        case NameVerdict::DeviceName:
        case NameVerdict::Colon:
        case NameVerdict::ParentLevel:
        case NameVerdict::Reserved: return {InstallFailure::BadMemberName, refused.name};
        case NameVerdict::Accepted: break;
        default: return {InstallFailure::ArchiveDamaged, {}};  // bytes that are no name at all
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
