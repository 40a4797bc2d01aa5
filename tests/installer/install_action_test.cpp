/*
 * Presses the install button of the real dialog against a temporary game folder, then compares the
 * boxes the player saw with the files left on disk. A test first prepares the archive and the
 * folder, then hands Press the answers for the boxes in the order they should appear, and reads
 * the outcome from the ActionRun it returns. Refusals, a full install, failures and input during
 * the wait are covered. The box count is checked exactly, so an extra question fails a test just
 * as a missing one does.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "build_settings.h"
#include "platform/file_services.h"
#include "platform/handles.h"
#include "tests/installer/action_fixture.h"
#include "tests/installer/expected_texts.h"
#include "payload/zip/zip_builder.h"
#include "tests/support/shortcut_reader.h"
#include "ui/install_dialog.h"
#include "ui/start_window.h"

namespace {

using namespace install_dialog;
using InstallAction = InstallerActions;

const std::string kTerms = "本补丁仅供学习交流使用，请于下载后24小时内删除，谢谢\r\n请勿将汉化用于任何的商业用途，谢谢！";

// The forward slash in data/text.ks has to come out as a subfolder: the install test reads the
// member back as data\text.ks.
std::string GoodArchive() {
    return BuildZip({FileEntry("patch.xp3", "translated scenario"), FolderEntry("data/"),
                     FileEntry("data/text.ks", "你好", 0)});
}

// The buttons must be listed in ascending order of id, because ExpectBoxes sorts only the seen
// ones.
struct Shown {
    std::string title, text;
    bool icon;
    std::vector<int> buttons;
};

// The count is asserted first so that the loop cannot index past the boxes that were seen.
void ExpectBoxes(const ActionRun& run, const std::vector<Shown>& expected, const char* name) {
    ASSERT_EQ(run.boxes.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const SeenBox& seen = run.boxes[i];
        EXPECT_EQ(ToUtf8(seen.title), expected[i].title) << name << ", box " << i;
        EXPECT_EQ(ToUtf8(seen.text), expected[i].text) << name << ", box " << i;
        EXPECT_EQ(seen.hasIcon, expected[i].icon) << name << ", box " << i;
        // The order in which a box reports its buttons does not matter. IDYES is 6 and IDNO is 7,
        // so {7, 6} seen still equals {IDYES, IDNO} expected.
        auto buttons = seen.buttons;
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(buttons, expected[i].buttons) << name << ", box " << i;
    }
}

// Copies kTerms while the program starts, so it has to stay below it: objects in one source file
// are constructed in the order they are defined.
const Shown kTermsBox{"确认信息", kTerms, true, {IDYES, IDNO}};
const Shown kDoneBox{"安装完成", "汉化顺利安装完成了 _(:3 」∠)_", false, {IDOK}};

// Every case supplies one answer and expects one box. A check that ran after the failed one would
// add a second box and break the count.
TEST_F(InstallAction, ChecksComeInOrderAndStopAtTheFirstThatFails) {
    WriteArchive(GoodArchive());
    TempFolder notGame;
    // A folder bears the game's file name here, so a check that only asks whether the name exists
    // would wrongly accept notGame.
    CreateDirectoryW((notGame / L"tovela.exe").c_str(), nullptr);
    struct Case {
        const char* name;
        Text folder;
        std::vector<int> answers;
        std::vector<Shown> boxes;
    } cases[] = {
        {"empty box", L"", {IDOK}, {{"Σ(っ °Д °;)っ出现错误了", "请选择安装路径", true, {IDOK}}}},
        {"not the game's folder", notGame.path(), {IDOK},
         {{"Σ(っ °Д °;)っ出现错误了", "请选择《Tovela》的正确的游戏目录", true, {IDOK}}}},
        {"terms refused", game.path(), {IDNO}, {kTermsBox}},
    };
    for (const Case& c : cases) {
        const ActionRun run = Press(安装汉化按钮, c.folder, c.answers);
        ExpectBoxes(run, c.boxes, c.name);
        EXPECT_TRUE(run.dialogStillOpen) << c.name;
        // A refusal comes before any work starts, so no label shows; a failed install does leave
        // one with its caption.
        EXPECT_FALSE(run.labelVisible) << c.name;
    }
    EXPECT_FALSE(PathExists(game / L"patch.xp3")) << "a refusal leaves the folder untouched";
    EXPECT_FALSE(PathExists(game / L"tovela_chs.exe"));
    EXPECT_FALSE(PathExists(DesktopLink()));
}

TEST_F(InstallAction, InstallsThePatchTheLauncherAndTheShortcutThenCloses) {
    WriteArchive(GoodArchive());
    // Writing over this file without cutting it would leave 6,000,000 bytes, which the size
    // comparison below would catch.
    WriteTestFile(game / L"tovela_chs.exe", std::string(6'000'000, 'x'));  // longer than the payload
    const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
    ExpectBoxes(run, {kTermsBox, kDoneBox}, "install");
    EXPECT_FALSE(run.dialogStillOpen);
    // A disabled window takes no mouse or keyboard input, so the start window has to be enabled
    // again once the dialog is gone.
    EXPECT_TRUE(IsWindowEnabled(WindowHandle(kStartWindowId)));

    EXPECT_EQ(ReadTestFile(game / L"patch.xp3"), "translated scenario");
    EXPECT_EQ(ReadTestFile(game / L"data\\text.ks"), "你好");
    EXPECT_EQ(ReadTestFile(game / L"data.xp3"), "original data");
    const std::string launcher = ReadTestFile(game / L"tovela_chs.exe");
    EXPECT_EQ(launcher.size(), Payload().size());
    // Compared as a bool, so a mismatch prints the message and not both binaries.
    EXPECT_TRUE(launcher == Payload()) << "the launcher is the embedded bytes, truncated to their length";
    // Two empty strings would pass the comparisons above; this one needs real executable bytes.
    EXPECT_EQ(launcher.substr(0, 2), "MZ");

    const ShortcutContents link = ReadShortcut(DesktopLink());
    ASSERT_TRUE(link.loaded) << "the shortcut is on the desktop";
    EXPECT_EQ(link.path, game / L"tovela_chs.exe");
    EXPECT_EQ(link.description, TOVELA_GROUP_NAME);
    EXPECT_EQ(link.workingFolder, game.path() + L"\\");
    EXPECT_EQ(link.arguments, L"");
}

TEST_F(InstallAction, FolderTypedWithATrailingBackslashStillInstalls) {
    WriteArchive(GoodArchive());
    const ActionRun run = Press(安装汉化按钮, game.path() + L"\\", {IDYES, IDOK});
    ExpectBoxes(run, {kTermsBox, kDoneBox}, "trailing backslash");
    EXPECT_EQ(ReadTestFile(game / L"patch.xp3"), "translated scenario");
    EXPECT_TRUE(PathExists(game / L"tovela_chs.exe"));
}

TEST_F(InstallAction, FailuresAreToldAndTheDialogStaysOpen) {
    ZipEntry damaged = FileEntry("patch.xp3", "translated scenario");
    // The archive can still be read as a zip, but this member's data no longer matches its
    // checksum.
    damaged.crc = 0x12345678;
    struct Case {
        const char* name;
        std::string archive;  // empty: no database.bin at all
        const wchar_t* heldOpen;
        std::string message;
    } cases[] = {
        {"damaged archive", BuildZip({damaged}), nullptr,
         expected::kArchiveDamaged},
        {"missing archive", "", nullptr,
         expected::kArchiveMissing},
        {"patch file in use", GoodArchive(), L"patch.xp3",
         expected::kFileInUse},
        {"launcher in use", GoodArchive(), L"tovela_chs.exe",
         expected::kLauncherNotWritten},
    };
    for (const Case& c : cases) {
        TempFolder folder(L"game");
        MakeGameFolder(folder);
        if (c.archive.empty()) {
            // The case before wrote its archive to the same place, so it has to be removed. The
            // result is ignored, as a file already gone serves equally well.
            DeleteFileW((RunDirectory() + L"\\database.bin").c_str());
        } else {
            WriteArchive(c.archive);
        }
        UniqueFile holder;
        if (c.heldOpen) {
            WriteTestFile(folder / c.heldOpen, "held");
            // Share mode 0 refuses every other open of the file while the handle lives, which is
            // what makes the install fail.
            holder.reset(CreateFileW((folder / c.heldOpen).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        }
        const ActionRun run = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        ExpectBoxes(run, {kTermsBox, {expected::kFailedTitle, c.message, true, {IDOK}}}, c.name);
        EXPECT_TRUE(run.dialogStillOpen) << c.name;
        EXPECT_EQ(ToUtf8(run.labelCaption), "汉化没有安装成功") << c.name;
        EXPECT_FALSE(PathExists(DesktopLink())) << c.name;
        // Must come before the read below, which share mode 0 would refuse even within this
        // process.
        holder.reset();
        if (c.heldOpen) {
            EXPECT_EQ(ReadTestFile(folder / c.heldOpen), "held") << c.name;
        }
    }
}

TEST_F(InstallAction, ClicksAndTheCloseBoxDuringTheWaitDoNothingMore) {
    WriteArchive(GoodArchive());
    // A queued click that started another install would bring up its own terms box, and the count
    // would no longer be two.
    const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK}, [] {
        for (UnitRef button : {安装汉化按钮, 安装汉化按钮, 卸载汉化按钮, 浏览文件夹按钮}) {
            PostMessageW(UnitWindowHandle(button), BM_CLICK, 0, 0);
        }
        PostMessageW(WindowHandle(kInstallDialogId), WM_CLOSE, 0, 0);
        PostMessageW(UnitWindowHandle(本体路径框), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    });
    ExpectBoxes(run, {kTermsBox, kDoneBox}, "clicks during the wait");
    EXPECT_TRUE(PathExists(game / L"tovela_chs.exe"));
}

}  // namespace
