// Two copies of the real installer on one game folder, as a player who started it twice
// has them: while the first extracts or commits, the second's install and uninstall say
// the folder is busy and change nothing, and the first ends as if it had been alone. A
// killed installer leaves no claim behind: the next one finishes or undoes its work.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "platform/handles.h"
#include "tests/e2e/player_session.h"
#include "tests/e2e/player_texts.h"
#include "payload/zip/zip_builder.h"

namespace {

constexpr wchar_t kBusyTitle[] = L"请稍等一下";
constexpr wchar_t kBusyText[] =
    L"另一个汉化安装程序正在处理这个游戏目录，这次什么都没有做，游戏目录里的文件都没有改动。\r\n"
    L"请等它完成以后再试一次。";
constexpr wchar_t kNotInstalledTitle[] = L"_(:3 」∠)_";
constexpr wchar_t kNotInstalledText[] = L"好像乃还没安装汉化耶";

// Many files straight in the game folder: each is one rename of its own at the commit, so
// both the extraction and the commit last long enough to be caught in the middle.
constexpr int kMembers = 1500;

Text MemberName(int i) { return L"voice" + std::to_wstring(i) + L".ogg"; }
std::string MemberBytes(int i) { return NoiseBytes(2000 + i % 300, static_cast<std::uint32_t>(i)); }

const std::string& BigArchive() {
    static const std::string archive = [] {
        std::vector<ZipEntry> entries{FileEntry("patch.xp3", NoiseBytes(200'000, 1))};
        for (int i = 0; i < kMembers; ++i) entries.push_back(FileEntry(ToUtf8(MemberName(i)), MemberBytes(i), 0));
        return BuildZip(entries);
    }();
    return archive;
}

// What the folder must hold after the install, file by file.
FolderSnapshot Installed(const FolderSnapshot& before) {
    FolderSnapshot expected;
    for (const auto& [path, entry] : before)
        if (!path.empty()) expected[path] = entry;
    expected[L"patch.xp3"].bytes = NoiseBytes(200'000, 1);
    for (int i = 0; i < kMembers; ++i) expected[MemberName(i)].bytes = MemberBytes(i);
    expected[L"tovela_chs.exe"].bytes = BuiltLauncher();
    return expected;
}

// The install's record and the originals it keeps aside are there exactly when the patch
// is; what they hold the payload's tests check.
void ExpectFolderHolds(const Text& folder, const FolderSnapshot& expected) {
    FolderSnapshot found = TakeSnapshot(folder);
    EXPECT_EQ(found.count(L"~tvc~record"), expected.count(L"tovela_chs.exe")) << "the install record";
    std::erase_if(found, [](const auto& entry) { return entry.first.starts_with(L"~tvc~"); });
    ASSERT_EQ(PathsOf(found), PathsOf(expected)) << "names in the game folder";
    int different = 0;
    for (const auto& [path, entry] : expected) {
        const auto at = found.find(path);
        if (at != found.end() && !entry.folder && !(at->second.bytes == entry.bytes) && ++different <= 5)
            ADD_FAILURE() << ToUtf8(path) << " does not hold what it must";
    }
    EXPECT_EQ(different, 0) << "files with other bytes";
}

// The first installer's threads, stopped and let go again, so that the second acts at a
// moment the test has chosen.
void SetRunning(DWORD processId, bool running) {
    const UniqueFile threads(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    ASSERT_TRUE(threads) << "no thread list";
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(threads.get(), &entry); more; more = Thread32Next(threads.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        const UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
        if (!thread) continue;
        if (running) {
            ResumeThread(thread.get());
        } else {
            SuspendThread(thread.get());
        }
    }
}

enum class Phase { Waiting, Extracting, Committing, Done };

// Read from the journal and the staging folder that the installer keeps in the game folder.
Phase PhaseOf(const Text& gameFolder) {
    const Text journalPath = gameFolder + L"\\~tvc~journal";
    const UniqueFile journal(CreateFileW(journalPath.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    if (!journal) return PathExists(gameFolder + L"\\tovela_chs.exe") ? Phase::Done : Phase::Waiting;
    std::string lines;
    char piece[65536];
    DWORD got = 0;
    while (ReadFile(journal.get(), piece, sizeof piece, &got, nullptr) && got > 0) lines.append(piece, got);
    if (lines.find("\nC\n") != std::string::npos) return Phase::Done;
    if (lines.find("\nP ") != std::string::npos) return Phase::Committing;
    // Well into the extraction: the second folder of staged files is being filled.
    return PathExists(gameFolder + L"\\~tvc~stage\\p1") ? Phase::Extracting : Phase::Waiting;
}

// Lets the installer run in short steps until it is in `phase`, and leaves it stopped there.
void StopIn(DWORD processId, const Text& gameFolder, Phase phase) {
    const DWORD start = GetTickCount();
    for (;;) {
        ASSERT_NO_FATAL_FAILURE(SetRunning(processId, false));
        const Phase now = PhaseOf(gameFolder);
        if (now == phase) return;
        ASSERT_NO_FATAL_FAILURE(SetRunning(processId, true));
        ASSERT_LT(static_cast<int>(now), static_cast<int>(phase)) << "the installer went past the moment the test waits for";
        ASSERT_LT(GetTickCount() - start, 60000u) << "the installer never got there";
        Sleep(static_cast<int>(now) + 1 == static_cast<int>(phase) ? 1 : 20);
    }
}

// The first's closing box, answered through its own button: the second had the
// foreground, so the box may show behind the first's dialog, where a player would bring
// it up from the taskbar.
void ExpectDoneThenClose(InstallerProcess& installer, HWND dialog) {
    const HWND box = installer.WaitForMessageBox(60000);
    ASSERT_NE(box, nullptr) << "the first installer never finished";
    ASSERT_TRUE(WaitUntil([&] {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &result) != 0;
    }, 15000)) << "the first installer does not answer";
    const MessageBoxView view = ReadMessageBox(box);
    EXPECT_EQ(ToUtf8(view.title), ToUtf8(kInstallDoneTitle));
    EXPECT_EQ(ToUtf8(view.text), ToUtf8(kInstallDoneText));
    PressButton(GetDlgItem(box, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 15000)) << "the dialog stays open after the install";
}

struct BusyCase {
    const char* name;
    Phase firstIn;
    const wchar_t* secondPresses;
};

class TwoInstallers : public testing::TestWithParam<BusyCase> {};

TEST_P(TwoInstallers, TheSecondSaysBusyAndTheFirstEndsAsIfAlone) {
    const BusyCase& c = GetParam();
    const GameFolder game(L"双开的游戏");
    const OwnDesktop desktop;
    const FolderSnapshot before = TakeSnapshot(game.path());

    PlayerSession first({{L"database.bin", BigArchive()}});
    ASSERT_NO_FATAL_FAILURE(first.WaitForStartWindow());
    const HWND dialog = first.BeginInstall(game.path());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(StopIn(first.installer().processId(), game.path(), c.firstIn));
    {
        PlayerSession second;
        [&] {
            ASSERT_NO_FATAL_FAILURE(second.WaitForStartWindow());
            ASSERT_NO_FATAL_FAILURE(second.PressForOneBox(game.path(), c.secondPresses, kBusyTitle, kBusyText, L"warning"));
            EXPECT_EQ(PhaseOf(game.path()), c.firstIn) << "the first moved on while it was to be stopped";
            second.Quit();
        }();
        SetRunning(first.installer().processId(), true);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectDoneThenClose(first.installer(), dialog));
    ExpectFolderHolds(game.path(), Installed(before));
    EXPECT_TRUE(PathExists(desktop.shortcut()));
    first.Quit();
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheFirstWorks, TwoInstallers,
    testing::Values(BusyCase{"install_during_extraction", Phase::Extracting, kInstallButton},
                    BusyCase{"uninstall_during_extraction", Phase::Extracting, kUninstallButton},
                    BusyCase{"install_during_commit", Phase::Committing, kInstallButton},
                    BusyCase{"uninstall_during_commit", Phase::Committing, kUninstallButton}),
    [](const auto& info) { return std::string(info.param.name); });

struct KillCase {
    const char* name;
    Phase killedIn;
    bool thenInstall;  // else uninstall
};

class KilledInstaller : public testing::TestWithParam<KillCase> {};

TEST_P(KilledInstaller, TheNextOneIsNotKeptOutAndPutsTheFolderRight) {
    const KillCase& c = GetParam();
    const GameFolder game(L"被关掉的安装");
    const OwnDesktop desktop;
    const FolderSnapshot before = TakeSnapshot(game.path());
    {
        PlayerSession killed({{L"database.bin", BigArchive()}});
        ASSERT_NO_FATAL_FAILURE(killed.WaitForStartWindow());
        ASSERT_NE(killed.BeginInstall(game.path()), nullptr);
        ASSERT_NO_FATAL_FAILURE(StopIn(killed.installer().processId(), game.path(), c.killedIn));
        const UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, killed.installer().processId()));
        ASSERT_TRUE(process);
        ASSERT_TRUE(TerminateProcess(process.get(), 1));
        ASSERT_EQ(WaitForSingleObject(process.get(), kWaitMs), WAIT_OBJECT_0);
    }
    ASSERT_TRUE(PathExists(game.path() + L"\\~tvc~journal")) << "the kill left no interrupted install";

    PlayerSession next({{L"database.bin", BigArchive()}});
    ASSERT_NO_FATAL_FAILURE(next.WaitForStartWindow());
    if (c.thenInstall) {
        ASSERT_NO_FATAL_FAILURE(next.Install(game.path()));
        ExpectFolderHolds(game.path(), Installed(before));
    } else {
        ASSERT_NO_FATAL_FAILURE(
            next.PressForOneBox(game.path(), kUninstallButton, kNotInstalledTitle, kNotInstalledText, L"information"));
        EXPECT_EQ(ChangedSince(before, game.path()), "") << "the folder is not as it was";
    }
    next.Quit();
}

INSTANTIATE_TEST_SUITE_P(
    ThenAnother, KilledInstaller,
    testing::Values(KillCase{"during_extraction_then_install", Phase::Extracting, true},
                    KillCase{"during_commit_then_uninstall", Phase::Committing, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
