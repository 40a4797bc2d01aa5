// A damaged database.bin through the install button: the player is told the archive is
// damaged, whatever part of it was damaged, and the dialog stays open for another try.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file_services.h"
#include "platform/handles.h"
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

namespace {
// database.bin held by another program for as long as this lives (tests/installer/archive_holder.cpp).
class HeldArchive {
public:
    HeldArchive(const wchar_t* mode, const Text& archive) {
        const Text readyName = L"tovela-holder-ready-" + std::to_wstring(GetCurrentProcessId());
        const Text releaseName = L"tovela-holder-release-" + std::to_wstring(GetCurrentProcessId());
        ready_.reset(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        release_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
        Text command = Text(L"\"") + TOVELA_ARCHIVE_HOLDER + L"\" " + mode + L" \"" + archive + L"\" " + readyName +
                       L" " + releaseName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            return;
        const UniqueKernelHandle thread(started.hThread);
        process_.reset(started.hProcess);
        const HANDLE either[] = {ready_.get(), process_.get()};
        holding_ = WaitForMultipleObjects(2, either, FALSE, 30'000) == WAIT_OBJECT_0;
    }
    ~HeldArchive() { Release(); }
    HeldArchive(const HeldArchive&) = delete;
    HeldArchive& operator=(const HeldArchive&) = delete;
    [[nodiscard]] bool holding() const { return holding_; }
    void Release() {
        if (!process_) return;
        SetEvent(release_.get());
        WaitForSingleObject(process_.get(), 30'000);
        process_.reset();
        holding_ = false;
    }

private:
    UniqueKernelHandle ready_, release_, process_;
    bool holding_ = false;
};

// The archive is whole: only another program has it. The player is told to wait and close
// that program, never that it is damaged; once it lets go the same archive installs.
TEST_F(BrokenArchiveAction, AnArchiveAnotherProgramHoldsIsToldAsInUseAndInstallsOnceLetGo) {
    const std::string archive = BuildZip({FileEntry("patch.xp3", "translated scenario")});
    // A byte-range lock (ERROR_LOCK_VIOLATION on a read) is told the same; Wine does not
    // enforce such locks on reads, so it has no stand-in here.
    for (const wchar_t* mode : {L"write", L"read"}) {
        SCOPED_TRACE(ToUtf8(mode));
        TempFolder folder(L"game");
        MakeGameFolder(folder);
        WriteArchive(archive);
        HeldArchive held(mode, RunDirectory() + L"\\database.bin");
        ASSERT_TRUE(held.holding()) << "the holder did not take database.bin";
        const ActionRun refused = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        ASSERT_EQ(refused.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(refused.boxes[1].title), expected::kFailedTitle);
        EXPECT_EQ(ToUtf8(refused.boxes[1].text), expected::kArchiveInUse);
        EXPECT_TRUE(refused.dialogStillOpen);
        EXPECT_FALSE(PathExists(folder / L"patch.xp3"));
        EXPECT_FALSE(PathExists(folder / L"tovela_chs.exe"));
        held.Release();
        const ActionRun installed = Press(安装汉化按钮, folder.path(), {IDYES, IDOK});
        ASSERT_EQ(installed.boxes.size(), 2u);
        EXPECT_EQ(ToUtf8(installed.boxes[1].title), "安装完成");
        EXPECT_EQ(ReadTestFile(folder / L"patch.xp3"), "translated scenario");
    }
}
}  // namespace
