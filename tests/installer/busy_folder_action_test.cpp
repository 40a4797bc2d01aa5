// A game folder that another installer is working on: both buttons say so and change
// nothing, whichever way the folder is spelt; once it is free they work again.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>

#include "payload/install/folder_claim.h"
#include "tests/installer/action_fixture.h"
#include "tests/installer/expected_texts.h"
#include "tests/installer/other_installer.h"
#include "tests/payload/folder_snapshot.h"
#include "payload/zip/zip_builder.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using BusyFolder = InstallerActions;

// Works on its own copy, so the caller's path keeps its spelling; Windows ignores case in paths,
// so the result still names the same folder.
Text Upper(Text text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Takes what follows the last backslash: C:\a\b gives b. A path ending in a backslash gives an
// empty text, and one without any comes back whole, since npos + 1 wraps to 0.
Text LastLevel(const Text& path) { return path.substr(path.find_last_of(L'\\') + 1); }

TEST(FolderClaimName, EverySpellingOfOneFolderMeets) {
    TempFolder folder(L"claim");
    const Text name = FolderClaimName(folder.path());
    // Four spellings of one folder: a closing backslash, capitals, up a level and down again, and
    // a closing dot.
    for (const Text& other : {folder.path() + L"\\", Upper(folder.path()),
                              folder.path() + L"\\..\\" + LastLevel(folder.path()), folder.path() + L"\\."}) {
        EXPECT_EQ(ToUtf8(FolderClaimName(other)), ToUtf8(name)) << ToUtf8(other);
    }
    // Made from the same label while the first still exists, so a claim name that ignored the
    // actual path would fail here.
    TempFolder another(L"claim");
    EXPECT_NE(ToUtf8(FolderClaimName(another.path())), ToUtf8(name));
}

TEST_F(BusyFolder, BothButtonsSayItIsBusyAndChangeNothing) {
    WriteArchive(BuildZip({FileEntry("patch.xp3", "translated scenario")}));
    // Installed already, so that an uninstall that went ahead would show.
    WriteTestFile(game / L"tovela_chs.exe", "launcher");
    WriteTestFile(game / L"patch.xp3", "patch");
    // Taken once, after the planted files: all the cases share this folder, so each is compared
    // with the same starting state.
    const FolderSnapshot before = TakeSnapshot(game.path());
    struct Case {
        const char* name;
        UnitRef button;
        Text typed;
    } cases[] = {
        {"install", 安装汉化按钮, game.path()},
        {"uninstall", 卸载汉化按钮, game.path()},
        {"install, other spelling", 安装汉化按钮, Upper(game.path()) + L"\\"},
        {"uninstall, other spelling", 卸载汉化按钮, game.path() + L"\\..\\" + LastLevel(game.path()) + L"\\"},
    };
    // Lives until the test ends, so the folder stays claimed through every case.
    const OtherInstaller other(game.path());
    ASSERT_TRUE(other.held());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionRun run = Press(c.button, c.typed, {IDOK});
        ASSERT_EQ(run.boxes.size(), 1u) << "only the busy box, no terms and no confirmation";
        EXPECT_EQ(ToUtf8(run.boxes[0].title), expected::kBusyTitle);
        EXPECT_EQ(ToUtf8(run.boxes[0].text), expected::kBusy);
        EXPECT_TRUE(run.dialogStillOpen);
        EXPECT_FALSE(run.labelVisible);
        // The result is text, so a failure prints what it reports as changed.
        EXPECT_EQ(ChangedSince(before, game.path()), "");
    }
}

TEST_F(BusyFolder, OnceTheOtherHasFinishedTheFolderIsFree) {
    WriteArchive(BuildZip({FileEntry("patch.xp3", "translated scenario")}));
    { const OtherInstaller other(game.path()); }
    // The inner block has already ended the other installer's life. IDYES answers the terms and
    // IDOK the completion box, which is therefore boxes[1].
    const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(ToUtf8(run.boxes[1].text), "汉化顺利安装完成了 _(:3 」∠)_");
    EXPECT_EQ(ReadTestFile(game / L"patch.xp3"), "translated scenario");
}

}  // namespace
