#include <gtest/gtest.h>
#include <windows.h>

#include "tests/installer/action_fixture.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/payload/scanner.h"
#include "payload/zip/zip_builder.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;

std::string Patch() {
    std::vector<ZipEntry> members = {FileEntry("patch.xp3", "translated scenario"), FileEntry("data.xp3", "translated data"),
                                     FolderEntry("movie/"), FileEntry("movie/op.mpg", NoiseBytes(300'000, 3), 0)};
    for (int i = 0; i < 20; ++i) members.push_back(FileEntry("movie/ed" + std::to_string(i) + ".txt", "字幕"));
    return BuildZip(members);
}

class ScannedInstall : public InstallerActions {
protected:
    std::vector<FolderSnapshot> InstallTwiceThenUninstall(const Text& folder);
};

// The folder after each step the player takes; the times of writing (folders, the
// launcher) are left out, as they differ between any two runs.
std::vector<FolderSnapshot> ScannedInstall::InstallTwiceThenUninstall(const Text& folder) {
    std::vector<FolderSnapshot> steps;
    const auto keep = [&] {
        FolderSnapshot snapshot = TakeSnapshot(folder);
        for (auto& [path, entry] : snapshot)
            if (entry.folder || path == L"tovela_chs.exe") entry.lastWrite = 0;
        // The install record and the kept originals tell when each folder was made.
        for (auto& [path, entry] : snapshot) {
            if (!path.starts_with(L"~tvc~")) continue;
            entry.lastWrite = 0;
            entry.bytes.clear();
        }
        steps.push_back(std::move(snapshot));
    };
    for (int install = 0; install < 2; ++install) {
        const ActionRun run = Press(安装汉化按钮, folder, {IDYES, IDOK});
        const bool done = run.boxes.size() == 2 && ToUtf8(run.boxes[1].title) == "安装完成";
        keep();
        // Without the patch the uninstall would ask other questions than the ones answered.
        if (!done) {
            ADD_FAILURE() << "install " << install << " did not complete"
                          << (run.boxes.size() == 2 ? ": " + ToUtf8(run.boxes[1].text) : std::string());
            return steps;
        }
    }
    const ActionRun run = Press(卸载汉化按钮, folder, {IDYES, IDOK});
    EXPECT_EQ(run.boxes.size(), 2u);
    if (run.boxes.size() == 2) {
        EXPECT_EQ(ToUtf8(run.boxes[1].title), "卸载完成") << ToUtf8(run.boxes[1].text);
    }
    keep();
    return steps;
}

// An antivirus or indexer holds every new file for a moment: the install, an install over
// it and the uninstall still complete, and leave the folder as they do without it.
TEST_F(ScannedInstall, InstallsAndTheUninstallEndAsWithoutAScanner) {
    WriteArchive(Patch());
    SetOldTimes(game / L"tovela.exe");
    SetOldTimes(game / L"data.xp3");  // the uninstall puts it back as it was
    const std::vector<FolderSnapshot> plain = InstallTwiceThenUninstall(game.path());

    TempFolder scanned(L"游戏");
    MakeGameFolder(scanned);
    SetOldTimes(scanned / L"tovela.exe");
    SetOldTimes(scanned / L"data.xp3");
    ScannerStandIn scanner(scanned.path(), 300);
    const std::vector<FolderSnapshot> got = InstallTwiceThenUninstall(scanned.path());
    EXPECT_GT(scanner.Stop(), 20u) << "the stand-in should have held the new files";

    ASSERT_EQ(got.size(), plain.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(DescribeDifferences(plain[i], got[i]), "") << "step " << i;
}

}  // namespace
