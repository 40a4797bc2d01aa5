// The shapes a full path comes in, told apart as the elevated run's hand-over and the
// network-folder check need them.
#include <gtest/gtest.h>

#include "platform/path_rules.h"

namespace {

// Runs tables of literal paths through the path rules and compares each answer exactly. The first
// case sorts paths into drive, share or neither, the second puts a target in place of the drive
// letter, and the third reads such a target out of a DOS device string. No row is both a drive and
// a share, and some are neither.
TEST(PathForms, DriveLettersAndSharesInEveryForm) {
    struct Case {
        Text path;
        wchar_t drive;  // 0: none
        bool share;
    } cases[] = {
        {L"C:\\Games\\Tovela", L'C', false},
        {L"d:\\", L'D', false},
        {L"\\\\?\\C:\\Games", L'C', false},
        {L"\\\\.\\e:\\Games", L'E', false},
        {L"\\\\server\\share\\Tovela", 0, true},
        {L"\\\\?\\UNC\\server\\share\\Tovela", 0, true},
        {L"\\\\?\\unc\\server\\share", 0, true},
        {L"\\\\.\\UNC\\server\\share", 0, true},
        {L"\\\\?\\Volume{0b8b4b0c-7d43-11e9-a66b-806e6f6e6963}\\Games", 0, false},
        {L"\\\\?\\UNC\\", 0, false},
        {L"C:Games", 0, false},  // relative to C:'s current folder: no path of a drive root
        {L"Games\\Tovela", 0, false},
        {L"", 0, false},
    };
    for (const Case& c : cases) {
        const std::optional<wchar_t> drive = DriveLetterOf(c.path);
        EXPECT_EQ(drive.value_or(0), c.drive) << ToUtf8(c.path);
        EXPECT_EQ(IsShareInAnyForm(c.path), c.share) << ToUtf8(c.path);
    }
}

TEST(PathForms, ADriveLetterIsReplacedByWhatItStandsForInThePathsOwnForm) {
    struct Case {
        Text path, target, expected;
    } cases[] = {
        {L"S:\\Tovela", L"C:\\games", L"C:\\games\\Tovela"},
        {L"S:\\Tovela", L"C:\\games\\", L"C:\\games\\Tovela"},
        {L"S:\\", L"C:\\games", L"C:\\games\\"},
        {L"S:\\Tovela", L"C:\\", L"C:\\Tovela"},
        {L"S:\\", L"C:\\", L"C:\\"},
        {L"N:\\游戏\\Tovela", L"\\\\nas\\share", L"\\\\nas\\share\\游戏\\Tovela"},
        {L"\\\\?\\S:\\Tovela", L"C:\\games", L"\\\\?\\C:\\games\\Tovela"},
        {L"\\\\?\\N:\\Tovela", L"\\\\nas\\share", L"\\\\?\\UNC\\nas\\share\\Tovela"},
        {L"\\\\.\\S:\\Tovela", L"C:\\games", L"\\\\.\\C:\\games\\Tovela"},
        {L"\\\\nas\\share\\Tovela", L"C:\\games", L"\\\\nas\\share\\Tovela"},  // no drive: as it is
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(WithDriveAs(c.path, c.target)), ToUtf8(c.expected)) << ToUtf8(c.path);
}

TEST(PathForms, SubstTargetsAreReadAndRealVolumesAreNone) {
    // The fallback "-" equals no expected target, so a missing result fails the check without
    // reading an empty optional.
    EXPECT_EQ(SubstTarget(L"\\??\\C:\\games\\Tovela").value_or(L"-"), L"C:\\games\\Tovela");
    EXPECT_EQ(SubstTarget(L"\\??\\D:\\").value_or(L"-"), L"D:\\");
    EXPECT_EQ(SubstTarget(L"\\??\\UNC\\nas\\share\\games").value_or(L"-"), L"\\\\nas\\share\\games");
    EXPECT_FALSE(SubstTarget(L"\\Device\\HarddiskVolume2").has_value());
    EXPECT_FALSE(SubstTarget(L"\\Device\\LanmanRedirector\\;N:0000000000012345\\nas\\share").has_value());
    EXPECT_FALSE(SubstTarget(L"\\??\\Volume{0b8b4b0c-7d43-11e9-a66b-806e6f6e6963}").has_value());
    EXPECT_FALSE(SubstTarget(L"").has_value());
}

}  // namespace
