// A damaged database.bin through the install button: the player is told the archive is
// damaged, whatever part of it was damaged, and the dialog stays open for another try.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/installer/action_fixture.h"
#include "tests/installer/expected_texts.h"
#include "payload/zip/zip_builder.h"
#include "ui/install_dialog.h"

namespace {
using namespace install_dialog;
using BrokenArchiveAction = InstallerActions;

TEST_F(BrokenArchiveAction, ThePlayerIsToldTheArchiveIsDamaged) {
    const std::string good = BuildZip({FileEntry("patch.xp3", std::string(5000, 's') + "translated scenario"),
                                       FolderEntry("data/"), FileEntry("data/text.ks", "你好", 0)});
    std::string flipped = good;
    flipped[30 + 9 + 2] ^= 0xFF;  // inside patch.xp3's deflated data
    struct Case {
        const char* name;
        std::string archive;
        bool nothingWritten;
    } cases[] = {
        {"cut off inside the central directory", good.substr(0, good.size() - 30), true},
        {"deflated data damaged", flipped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder(L"game");
        MakeGameFolder(folder);
        WriteArchive(c.archive);
        const ActionRun run = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(run.boxes[1].title), expected::kFailedTitle);
        EXPECT_EQ(ToUtf8(run.boxes[1].text), expected::kArchiveDamaged);
        EXPECT_TRUE(run.dialogStillOpen);
        EXPECT_FALSE(PathExists(DesktopLink()));
        if (c.nothingWritten) {
            EXPECT_FALSE(PathExists(folder / L"patch.xp3"));
            EXPECT_FALSE(PathExists(folder / L"tovela_chs.exe"));
        }
    }
}
}  // namespace
