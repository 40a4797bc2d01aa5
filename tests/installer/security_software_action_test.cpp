#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "tests/installer/action_fixture.h"
#include "tests/payload/disk_for_actions.h"
#include "tests/installer/expected_texts.h"
#include "tests/payload/antivirus.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/forwarding_disk.h"
#include "tests/payload/windows_disk_rules.h"
#include "payload/zip/zip_builder.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using SecuritySoftwareAction = InstallerActions;

std::string Patch() {
    return BuildZip({FileEntry("patch.xp3", "translated scenario"), FolderEntry("data/"),
                     FileEntry("data/text.ks", "你好")});
}

// Has the antivirus stand-in take the new program files at one moment of the install:
// the first rename of a staged file into place, or the first opening of the launcher there.
class AntivirusAtMoment final : public ForwardingDisk {
public:
    enum class When { Staged, InPlace };
    AntivirusAtMoment(AntivirusStandIn& antivirus, When when)
        : ForwardingDisk(Win32StagingDiskWithoutRetries()), antivirus_(antivirus), when_(when) {}
    DiskError Rename(const Text& from, const Text& to) override {
        if (when_ == When::Staged && from.find(L"~tvc~stage\\") != Text::npos && to.find(L"~tvc~") == Text::npos)
            ActOnce();
        return real_.Rename(from, to);
    }
    OpenedFile OpenToRead(const Text& path) override {
        if (when_ == When::InPlace) ActOnce();
        return real_.OpenToRead(path);
    }

private:
    void ActOnce() {
        if (acted_) return;
        acted_ = true;
        antivirus_.RemoveNewProgramFiles();
    }
    AntivirusStandIn& antivirus_;
    When when_;
    bool acted_ = false;
};


std::string Named(const expected::Named& message, const Text& path) {
    return message.before + ToUtf8(path) + message.after;
}

// Security software takes the launcher before the install is complete: the folder is
// given back by the install's own undo, the player is told which file and what to do,
// and no shortcut is made.
TEST_F(SecuritySoftwareAction, ALauncherTakenBeforeTheEndUndoesTheInstall) {
    enum class Software { RemovesStaged, RemovesInPlace, RefusesRename, BlocksInPlace };
    struct Case {
        const char* name;
        Software software;
        unsigned long code;
    } cases[] = {
        {"removed while staged", Software::RemovesStaged, 0},
        {"removed once in place", Software::RemovesInPlace, 0},
        {"refused at its rename (226)", Software::RefusesRename, 226},
        {"blocked once in place (225)", Software::BlocksInPlace, 225},
    };
    WriteArchive(Patch());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder(L"游戏");
        MakeGameFolder(folder);
        SetOldTimes(folder / L"tovela.exe");
        SetOldTimes(folder.path());
        const FolderSnapshot before = TakeSnapshot(folder.path());
        AntivirusStandIn antivirus(folder.path());
        AntivirusAtMoment removing(antivirus, c.software == Software::RemovesStaged ? AntivirusAtMoment::When::Staged
                                                                                    : AntivirusAtMoment::When::InPlace);
        BlockedProgramFiles refusing(Win32StagingDiskWithoutRetries(),
                                     c.software == Software::RefusesRename ? BlockedProgramFiles::When::StagedRenamed
                                                                           : BlockedProgramFiles::When::OpenedInPlace,
                                     c.code);
        const bool removes = c.software == Software::RemovesStaged || c.software == Software::RemovesInPlace;
        std::optional<ActionRun> run;
        {
            const DiskForActions disk(removes ? static_cast<StagingDisk*>(&removing) : &refusing);
            run = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        }
        EXPECT_EQ(antivirus.Stop() > 0, removes);
        ASSERT_EQ(run->boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(run->boxes[1].title), expected::kFailedTitle);
        EXPECT_EQ(ToUtf8(run->boxes[1].text), Named(expected::kBlockedBySecurity, folder / L"tovela_chs.exe"));
        EXPECT_TRUE(run->dialogStillOpen);
        EXPECT_EQ(ToUtf8(run->labelCaption), expected::kFailedTitle);
        EXPECT_EQ(ChangedSince(before, folder.path()), "");
        EXPECT_FALSE(PathExists(DesktopLink()));
    }
}

AntivirusStandIn* g_antivirus = nullptr;  // for the answer below, which takes no state

// Security software takes the launcher while the completion box is open: the patch stays,
// no shortcut to nothing is made, and the player is told.
TEST_F(SecuritySoftwareAction, ALauncherTakenAfterTheCompletionBoxGetsNoShortcut) {
    WriteArchive(Patch());
    AntivirusStandIn antivirus(game.path());
    g_antivirus = &antivirus;
    const ActionRun run = PressAnswering(安装汉化按钮, game.path(),
                                std::vector<Answer>{{Answer::Button, IDYES},
                                                    {Answer::Button, IDOK, {}, [](HWND) { g_antivirus->RemoveNewProgramFiles(); }},
                                                    {Answer::Button, IDOK}});
    g_antivirus = nullptr;
    EXPECT_EQ(antivirus.Stop(), 1u);
    ASSERT_EQ(run.boxes.size(), 3u);
    EXPECT_EQ(ToUtf8(run.boxes[1].title), "安装完成");
    EXPECT_EQ(ToUtf8(run.boxes[2].title), "安装完成");
    EXPECT_EQ(ToUtf8(run.boxes[2].text), Named(expected::kLauncherTakenNoShortcut, game / L"tovela_chs.exe"));
    EXPECT_FALSE(PathExists(DesktopLink()));
    EXPECT_TRUE(PathExists(game / L"patch.xp3"));
    EXPECT_FALSE(PathExists(game / L"tovela_chs.exe"));
}

// The launcher went to quarantine after the install: the install record still shows the
// install, so the uninstall goes on and gives the folder back.
TEST_F(SecuritySoftwareAction, TheUninstallGoesOnWithoutATakenLauncher) {
    WriteArchive(Patch());
    SetOldTimes(game / L"tovela.exe");
    SetOldTimes(game / L"data.xp3");
    FolderSnapshot before = TakeSnapshot(game.path());
    AntivirusStandIn antivirus(game.path());
    const ActionRun install = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(install.boxes.size(), 2u);
    ASSERT_EQ(ToUtf8(install.boxes[1].title), "安装完成") << ToUtf8(install.boxes[1].text);
    antivirus.RemoveNewProgramFiles();
    EXPECT_EQ(antivirus.Stop(), 1u);

    const ActionRun uninstall = Press(卸载汉化按钮, game.path(), {IDYES, IDOK});
    ASSERT_EQ(uninstall.boxes.size(), 2u);
    EXPECT_EQ(ToUtf8(uninstall.boxes[1].title), "卸载完成") << ToUtf8(uninstall.boxes[1].text);
    EXPECT_FALSE(PathExists(DesktopLink()));
    FolderSnapshot after = TakeSnapshot(game.path());
    // What folders show of their time of writing differs between any two runs.
    for (FolderSnapshot* snapshot : {&before, &after})
        for (auto& [path, entry] : *snapshot)
            if (entry.folder) entry.lastWrite = 0;
    EXPECT_EQ(DescribeDifferences(before, after), "");
}

}  // namespace
