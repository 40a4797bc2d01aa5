// What an elevated run is handed for a drive letter of the player's own logon session: a
// `subst` letter as the path it stands for. DefineDosDevice, which `subst` calls, stands in
// for it; Wine keeps such a letter in its server, where QueryDosDevice reads it back as
// Windows does (the files behind it Wine does not reach through it).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/elevation.h"

namespace {

// A drive letter defined for as long as this lives, to the DOS device target given.
class SubstDrive {
public:
    SubstDrive(const Text& target, DWORD flags) : target_(target), flags_(flags) {
        const DWORD used = GetLogicalDrives();
        for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
            if (used & (1u << (letter - L'A'))) continue;
            const Text drive{letter, L':'};
            if (DefineDosDeviceW(flags_, drive.c_str(), target_.c_str())) {
                drive_ = drive;
                break;
            }
        }
    }
    ~SubstDrive() {
        if (!drive_.empty())
            DefineDosDeviceW(flags_ | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive_.c_str(), target_.c_str());
    }
    SubstDrive(const SubstDrive&) = delete;
    SubstDrive& operator=(const SubstDrive&) = delete;
    [[nodiscard]] const Text& drive() const { return drive_; }

private:
    Text target_;
    DWORD flags_;
    Text drive_;
};

TEST(PathForElevatedRun, ASubstDriveIsHandedOverAsThePathItStandsFor) {
    const SubstDrive subst(L"C:\\users\\Public", 0);
    ASSERT_FALSE(subst.drive().empty()) << "no drive letter could be defined";
    const Text drive = subst.drive();
    EXPECT_EQ(ToUtf8(PathForElevatedRun(drive + L"\\Games\\Tovela")), "C:\\users\\Public\\Games\\Tovela");
    EXPECT_EQ(ToUtf8(PathForElevatedRun(drive + L"\\")), "C:\\users\\Public\\");
    EXPECT_EQ(ToUtf8(PathForElevatedRun(L"\\\\?\\" + drive + L"\\Games")), "\\\\?\\C:\\users\\Public\\Games");
    EXPECT_TRUE(ElevationCanHelp(drive + L"\\Games"));
}

TEST(PathForElevatedRun, ASubstDriveOnAShareIsAShareAndElevationCannotHelpThere) {
    const SubstDrive subst(L"\\??\\UNC\\nas\\games", DDD_RAW_TARGET_PATH);
    ASSERT_FALSE(subst.drive().empty()) << "no drive letter could be defined";
    EXPECT_EQ(ToUtf8(PathForElevatedRun(subst.drive() + L"\\Tovela")), "\\\\nas\\games\\Tovela");
    EXPECT_EQ(ToUtf8(PathForElevatedRun(L"\\\\?\\" + subst.drive() + L"\\Tovela")), "\\\\?\\UNC\\nas\\games\\Tovela");
    EXPECT_FALSE(ElevationCanHelp(subst.drive() + L"\\Tovela"));
    EXPECT_FALSE(ElevationCanHelp(L"\\\\nas\\games\\Tovela"));
    EXPECT_FALSE(ElevationCanHelp(L"\\\\?\\UNC\\nas\\games\\Tovela"));
}

TEST(PathForElevatedRun, ADriveOfItsOwnStaysAsItIs) {
    for (const Text path : {L"C:\\Program Files (x86)\\Tovela", L"\\\\?\\C:\\Games", L"\\\\nas\\games\\Tovela"})
        EXPECT_EQ(ToUtf8(PathForElevatedRun(path)), ToUtf8(path));
    EXPECT_TRUE(ElevationCanHelp(L"C:\\Program Files (x86)\\Tovela"));
}

}  // namespace
