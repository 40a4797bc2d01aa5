// The game folder as players type or paste it: relative to the installer's folder, with
// ".." levels, a trailing backslash, a drive root, quotes and spaces around it. Each
// installs into that folder, and the shortcut holds its full path with single backslashes.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/file_services.h"
#include "tests/installer/action_fixture.h"
#include "payload/zip/zip_builder.h"
#include "tests/support/shortcut_reader.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using TypedFolder = InstallerActions;

// ExpectInstalledWithShortcut compares these contents exactly, so a change here needs the same
// change there.
std::string Patch() {
    return BuildZip({FileEntry("patch.xp3", "translated scenario"), FolderEntry("data/"), FileEntry("data/text.ks", "你好")});
}

// A folder beside the test program (its run folder, which is the current folder), so that
// a relative path can reach it.
class BesideProgram {
public:
    // The process id keeps two test programs run from the same folder apart. Ids are reused, so a
    // folder left by a run that was killed is removed first; otherwise CreateDirectoryW would fail
    // on it.
    BesideProgram() : path_(RunDirectory() + L"\\typed-" + std::to_wstring(GetCurrentProcessId())) {
        RemoveTree(path_);
        EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
    }
    ~BesideProgram() { RemoveTree(path_); }
    BesideProgram(const BesideProgram&) = delete;
    BesideProgram& operator=(const BesideProgram&) = delete;
    [[nodiscard]] const Text& path() const { return path_; }
    [[nodiscard]] Text name() const { return path_.substr(path_.find_last_of(L'\\') + 1); }

private:
    Text path_;
};

// Gives "game" for "C:\run\game". With no backslash, npos + 1 wraps to 0 and the whole path comes
// back.
Text LastLevel(const Text& path) { return path.substr(path.find_last_of(L'\\') + 1); }

void ExpectInstalledWithShortcut(const Text& full, const Text& typed, const ActionRun& run, const Text& link) {
    const std::string name = "typed \"" + ToUtf8(typed) + "\"";
    // The first box is the question and the second the result. A failed ASSERT leaves only this
    // helper, so the caller's loop still goes on.
    ASSERT_EQ(run.boxes.size(), 2u) << name;
    EXPECT_EQ(ToUtf8(run.boxes[1].text), "汉化顺利安装完成了 _(:3 」∠)_") << name;
    // A root such as "T:\" already ends in a backslash and stays as it is, while "C:\game" becomes
    // "C:\game\". `full` must not be empty, since back() needs a character.
    const Text inFolder = full.back() == L'\\' ? full : full + L"\\";
    EXPECT_EQ(ReadTestFile(inFolder + L"patch.xp3"), "translated scenario") << name;
    EXPECT_EQ(ReadTestFile(inFolder + L"data\\text.ks"), "你好") << name;
    EXPECT_TRUE(PathExists(inFolder + L"tovela_chs.exe")) << name;
    const ShortcutContents shortcut = ReadShortcut(link);
    ASSERT_TRUE(shortcut.loaded) << name;
    EXPECT_EQ(ToUtf8(shortcut.path), ToUtf8(inFolder + L"tovela_chs.exe")) << name;
    EXPECT_EQ(ToUtf8(shortcut.workingFolder), ToUtf8(inFolder)) << name;
}

TEST_F(TypedFolder, EveryWayOfTypingTheFolderInstallsThereAndTheShortcutHoldsItsFullPath) {
    WriteArchive(Patch());
    const BesideProgram beside;
    const Text runFolderName = LastLevel(RunDirectory());
    // Every typed form below has to resolve to this one path. The "sub" level in one of them is
    // never created, so its ".." has to be resolved from the text of the path.
    const Text full = beside.path() + L"\\游戏";
    struct Case {
        const char* name;
        Text typed;
    } cases[] = {
        {"relative to the installer's folder", beside.name() + L"\\游戏"},
        {"with .. levels", L"..\\" + runFolderName + L"\\" + beside.name() + L"\\sub\\..\\游戏"},
        {"with . and forward slashes", L"./" + beside.name() + L"/游戏"},
        {"trailing backslash", full + L"\\"},
        {"quoted, as Explorer copies it", L"\"" + full + L"\""},
        {"spaces and tabs around the quotes", L"  \t\"" + full + L"\"  "},
        {"a relative path quoted, with an ideographic space", L"\x3000\"" + beside.name() + L"\\游戏\\\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a folder that holds only the game, as files from the round before
        // would let a failed install pass.
        RemoveTree(full);
        ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr));
        WriteTestFile(full + L"\\tovela.exe", "MZ game");
        // The result is ignored because there may be no shortcut yet; one left over could hide
        // that the install made none.
        DeleteFileW(DesktopLink().c_str());
        const ActionRun run = Press(安装汉化按钮, c.typed, {IDYES, IDOK});
        ExpectInstalledWithShortcut(full, c.typed, run, DesktopLink());

        // The uninstall takes the same forms.
        const ActionRun uninstall = Press(卸载汉化按钮, c.typed, {IDYES, IDOK});
        ASSERT_EQ(uninstall.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(uninstall.boxes[1].text), "汉化卸载完成了 _(:3 」∠)_");
        EXPECT_FALSE(PathExists(full + L"\\tovela_chs.exe"));
        EXPECT_FALSE(PathExists(full + L"\\patch.xp3"));
    }
}

TEST_F(TypedFolder, ADriveRootGetsOneBackslash) {
    // The test's Wine session (tools/wine_test.sh --drive) maps this drive to an empty folder.
    wchar_t drive[8] = L"";
    if (!GetEnvironmentVariableW(L"TOVELA_TEST_DRIVE", drive, 8) || GetDriveTypeW((Text(drive) + L"\\").c_str()) ==
                                                                        DRIVE_NO_ROOT_DIR)
        GTEST_SKIP() << "no test drive mapped (run through tools/run_tests.sh)";
    const Text root = Text(drive) + L"\\";
    WriteArchive(Patch());
    // With the drive "T:" the forms are T:\, T: and the quoted root with a space after it. Each
    // must lead to T:\tovela_chs.exe with a single backslash.
    for (const Text& typed : {root, Text(drive), L"\"" + root + L"\" "}) {
        // A drive root cannot be removed and created again like an ordinary folder, so only what
        // the patch installs is taken away.
        for (const wchar_t* name : {L"tovela_chs.exe", L"patch.xp3", L"data\\text.ks", L"data"}) RemoveTree(root + name);
        WriteTestFile(root + L"tovela.exe", "MZ game");
        DeleteFileW(DesktopLink().c_str());
        const ActionRun run = Press(安装汉化按钮, typed, {IDYES, IDOK});
        ExpectInstalledWithShortcut(root, typed, run, DesktopLink());
    }
}

// The long and device forms the box takes (\\?\C:\..., \\.\C:\...): the patch's folders
// are made below the game folder, never at the path's root, which is no folder to make.
TEST_F(TypedFolder, TheLongAndDeviceFormsInstallWithThePatchsFolders) {
    WriteArchive(Patch());
    for (const Text prefix : {L"\\\\?\\", L"\\\\.\\"}) {
        TempFolder game(L"游戏");
        MakeGameFolder(game);
        DeleteFileW(DesktopLink().c_str());
        const Text typed = prefix + game.path();
        const ActionRun run = Press(安装汉化按钮, typed, {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u) << ToUtf8(typed);
        ASSERT_EQ(ToUtf8(run.boxes[1].text), "汉化顺利安装完成了 _(:3 」∠)_") << ToUtf8(typed);
        ExpectInstalledWithShortcut(typed, typed, run, DesktopLink());
        const ActionRun uninstall = Press(卸载汉化按钮, typed, {IDYES, IDOK});
        ASSERT_EQ(uninstall.boxes.size(), 2u) << ToUtf8(typed);
        EXPECT_EQ(ToUtf8(uninstall.boxes[1].text), "汉化卸载完成了 _(:3 」∠)_");
        EXPECT_FALSE(PathExists(game / L"data"));
    }
}

}  // namespace
