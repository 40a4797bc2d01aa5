// Why an install failed, as the player is told: from a member's name, a clash with the
// game folder, or the disk.
#include <gtest/gtest.h>

#include "payload/install/problem.h"

namespace {

TEST(InstallFailures, ARefusedNameOrAClashComesBeforeTheDiskError) {
    struct Case {
        NameVerdict verdict;
        Problem staging;  // what staging met
        Problem problem;
    } cases[] = {
        {NameVerdict::BadCharacter, {Cause::FileInUse, L"C:\\g\\p"}, {Cause::BadMemberName, L"a?.txt"}},
        {NameVerdict::DeviceName, {}, {Cause::BadMemberName, L"a?.txt"}},
        {NameVerdict::ParentLevel, {}, {Cause::BadMemberName, L"a?.txt"}},
        {NameVerdict::BadEncoding, {}, {Cause::ArchiveDamaged, L""}},
        {NameVerdict::Accepted, {}, {Cause::ArchiveDamaged, L""}},
        {NameVerdict::Accepted, {Cause::FolderInTheWay, L"C:\\g\\p"}, {Cause::FolderInTheWay, L"C:\\g\\p"}},
        {NameVerdict::Accepted, {Cause::SameFileTwice, L"C:\\g\\p"}, {Cause::SameFileTwice, L"C:\\g\\p"}},
        {NameVerdict::Accepted, {Cause::FileInUse, L"C:\\g\\p"}, {Cause::FileInUse, L"C:\\g\\p"}},
    };
    for (const Case& c : cases) {
        RefusedName refused;
        refused.verdict = c.verdict;
        refused.name = L"a?.txt";
        EXPECT_EQ(ProblemOfWalk(WalkResult::Failed, refused, c.staging), c.problem)
            << static_cast<int>(c.verdict) << " / " << static_cast<int>(c.staging.cause);
    }
    EXPECT_EQ(ProblemOfWalk(WalkResult::Finished, {}, {Cause::FileInUse, L"x"}), Problem{});
    EXPECT_EQ(ProblemOfWalk(WalkResult::NoArchive, {}, {}).cause, Cause::ArchiveMissing);
}

// A whole archive the walk refused is the archive's kind or its names, never the disk:
// the two names of a clash are named, a line each.
TEST(InstallFailures, EachRefusalOfTheWalkHasItsCause) {
    const struct {
        Refusal refusal;
        Problem problem;
    } cases[] = {
        {Refusal::Encrypted, {Cause::EncryptedMember, L"a.txt"}},
        {Refusal::Method, {Cause::MethodNotRead, L"a.txt"}},
        {Refusal::DataInFront, {Cause::DataInFront, L""}},
        {Refusal::NoMembers, {Cause::NoMembers, L""}},
        {Refusal::FileAndFolder, {Cause::NameClash, L"a.txt\r\nA.TXT"}},
        {Refusal::SameName, {Cause::SameFileTwice, L"a.txt\r\nA.TXT"}},
    };
    for (const auto& c : cases) {
        RefusedName refused;
        refused.refusal = c.refusal;
        refused.name = L"a.txt";
        refused.otherName = L"A.TXT";
        EXPECT_EQ(ProblemOfWalk(WalkResult::Failed, refused, {Cause::FileInUse, L"C:\\g\\p"}), c.problem)
            << static_cast<int>(c.refusal);
    }
}

TEST(InstallFailures, EachRefusalOfTheDiskHasItsCause) {
    const struct {
        DiskError error;
        Cause cause;
    } cases[] = {
        // Nothing the disk refused, or a folder of a member missing: the archive is at fault.
        {DiskError::None, Cause::ArchiveDamaged},      {DiskError::PathNotFound, Cause::ArchiveDamaged},
        {DiskError::InUse, Cause::FileInUse},          {DiskError::AccessDenied, Cause::AccessDenied},
        {DiskError::WriteProtected, Cause::ReadOnlyDrive}, {DiskError::DiskFull, Cause::DiskFull},
        {DiskError::Blocked, Cause::Blocked},          {DiskError::AlreadyExists, Cause::DiskTrouble},
        {DiskError::NameTooLong, Cause::DiskTrouble},  {DiskError::Other, Cause::DiskTrouble},
        {DiskError::ArchiveHeld, Cause::ArchiveInUse},
    };
    for (const auto& c : cases) EXPECT_EQ(CauseOf(c.error), c.cause) << static_cast<int>(c.error);
}

}  // namespace
