// Why an install failed, as the player is told: from a member's name, a clash with the
// game folder, or the disk.
#include <gtest/gtest.h>

#include "payload/install/install_transaction.h"

namespace {

// Each row gives ClassifyInstall a refused name and a staging problem together and checks which
// one decides. In the first row a bad character meets a file in use, and the name still wins; the
// disk error shows only in the last row, where the verdict is Accepted. BadEncoding, and Accepted
// with no staging problem, both end as a damaged archive.
TEST(InstallFailures, ARefusedNameOrAClashComesBeforeTheDiskError) {
    using Kind = StagingProblem::Kind;
    struct Case {
        NameVerdict verdict;
        Kind kind;  // of what staging met
        DiskError error;
        InstallFailure failure;
        const wchar_t* path;  // named in the message
    } cases[] = {
        {NameVerdict::BadCharacter, Kind::Disk, DiskError::InUse, InstallFailure::BadMemberName, L"a?.txt"},
        {NameVerdict::DeviceName, Kind::None, DiskError::None, InstallFailure::BadMemberName, L"a?.txt"},
        {NameVerdict::ParentLevel, Kind::None, DiskError::None, InstallFailure::BadMemberName, L"a?.txt"},
        {NameVerdict::BadEncoding, Kind::None, DiskError::None, InstallFailure::ArchiveDamaged, L""},
        {NameVerdict::Accepted, Kind::None, DiskError::None, InstallFailure::ArchiveDamaged, L""},
        {NameVerdict::Accepted, Kind::FolderInTheWay, DiskError::AlreadyExists, InstallFailure::FolderInTheWay, L"C:\\g\\p"},
        {NameVerdict::Accepted, Kind::SameFileTwice, DiskError::AlreadyExists, InstallFailure::SameFileTwice, L"C:\\g\\p"},
        {NameVerdict::Accepted, Kind::Disk, DiskError::InUse, InstallFailure::FileInUse, L"C:\\g\\p"},
    };
    for (const Case& c : cases) {
        StagingProblem staging;
        staging.kind = c.kind;
        staging.error = c.error;
        // The path stays empty when staging met nothing, so the damaged-archive rows also show
        // that the refused name is not passed on as a path.
        if (c.kind != Kind::None) staging.path = L"C:\\g\\p";
        RefusedName refused;
        refused.verdict = c.verdict;
        refused.name = L"a?.txt";
        // The walk has failed in every row, so only the verdict and the staging problem can change
        // the answer.
        const InstallProblem problem = ClassifyInstall(WalkResult::Failed, refused, staging);
        EXPECT_EQ(problem.failure, c.failure) << static_cast<int>(c.verdict) << " / " << static_cast<int>(c.kind);
        EXPECT_EQ(problem.path, c.path) << static_cast<int>(c.verdict) << " / " << static_cast<int>(c.kind);
    }
}

}  // namespace
