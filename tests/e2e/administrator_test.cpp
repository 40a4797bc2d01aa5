// A game folder that refuses new files to a plain run, as one under Program Files does:
// the installer offers to go on as administrator, and an elevated run of itself does the
// work while the player's run waits and then puts the shortcut on the player's desktop.
// Wine has no UAC: its "runas" starts the program plainly, and a folder made immutable
// (chattr +i, as root) stands in for the refusal.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/handles.h"
#include "tests/e2e/installer_driver.h"
#include "tests/e2e/player_session.h"
#include "tests/e2e/player_texts.h"
#include "tests/support/ui_script.h"
#include "tests/support/unix_side.h"

namespace {

constexpr wchar_t kAdministratorTitle[] = L"需要管理员权限";
constexpr wchar_t kAskInstall[] =
    L"游戏目录不允许写入新文件（需要管理员权限），游戏目录里的文件都还没有改动。\r\n"
    L"要以管理员身份继续安装汉化吗？";

// What the offer says when what an interrupted run left needs administrator rights, naming
// the file that refused the plain run.
Text AskRecoveryInstall(const Text& refused) {
    return L"上次的汉化安装或卸载没有完成，安装程序没有权限把游戏目录恢复原状（需要管理员权限）：\r\n" + refused +
           L"\r\n要以管理员身份继续吗？安装程序会先把游戏目录恢复原状，然后安装汉化。";
}

struct ProcessWindows {
    DWORD notOf;
    Text title;
    HWND found = nullptr;
};

BOOL CALLBACK FindOtherProcessWindow(HWND hwnd, LPARAM lParam) {
    auto* s = reinterpret_cast<ProcessWindows*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == s->notOf || owner == GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
    if (TitleOf(hwnd) != s->title) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// A visible window titled so of any process but `processId`: the elevated run's.
HWND OtherProcessWindow(DWORD processId, const Text& title) {
    ProcessWindows search{processId, title};
    EnumWindows(FindOtherProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Wine gives every process an administrator's token: the installer is told to take its
// own for a player's limited one, and the run "runas" starts inherits that too, where only
// the hand-over keeps it from offering again.
const EnvironmentChanges kLimitedToken{{L"TOVELA_LIMITED_TOKEN", L"1"}};

class AdministratorOnDemand : public testing::Test {
protected:
    const GameFolder game{L"Program Files (x86)"};
    const OwnDesktop desktop;
};

// The whole hand-over for a folder typed as `typed`: the offer, the elevated run's own
// dialog, then the completion box and the shortcut in the player's run.
void InstallThroughElevatedRun(const GameFolder& game, const OwnDesktop& desktop, const Text& typed) {
    RefusingFolder refusal(game.path());
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    PlayerSession session({}, kLimitedToken);
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    const HWND dialog = session.BeginInstall(typed);
    ASSERT_NE(dialog, nullptr);
    HWND elevatedDialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(session.AnswerBox({kAdministratorTitle, kAskInstall, {IDYES, IDNO}, L"warning"}, IDYES,
                                              L"administrator_offer", 60000, [&] {
                                                  EXPECT_FALSE(PathExists(desktop.shortcut()));
                                                  refusal.Lift();  // as UAC would give the right to write
                                                  ASSERT_FALSE(refusal.refusing()) << "chattr -i failed";
                                              }));
    // The elevated run shows its own dialog while it works, and never a start window.
    ASSERT_TRUE(WaitUntil([&] { return (elevatedDialog = OtherProcessWindow(session.installer().processId(),
                                                                            kInstallDialogTitle)) != nullptr; },
                          30000))
        << "no dialog of an elevated run";
    ASSERT_NO_FATAL_FAILURE(
        session.AnswerBox({kInstallDoneTitle, kInstallDoneText, {IDOK}, nullptr}, IDOK, L"", 60000, [&] {
            EXPECT_FALSE(IsWindow(elevatedDialog)) << "the elevated run still shows its dialog";
            EXPECT_EQ(OtherProcessWindow(session.installer().processId(), kStartWindowTitle), nullptr)
                << "the elevated run opened a start window";
            EXPECT_TRUE(PathExists(game.path() + L"\\patch.xp3"));
            EXPECT_TRUE(PathExists(game.path() + L"\\tovela_chs.exe"));
        }));
    session.ExpectDialogGone(dialog);
    EXPECT_TRUE(PathExists(desktop.shortcut())) << "no shortcut on the player's desktop";
    ASSERT_NO_FATAL_FAILURE(session.Quit());
}

TEST_F(AdministratorOnDemand, YesInstallsThroughTheElevatedRunAndTheShortcutIsOnThePlayersDesktop) {
    InstallThroughElevatedRun(game, desktop, game.path());
}

// The long form the dialog takes is carried to the elevated run as it was typed.
TEST_F(AdministratorOnDemand, AFolderTypedInTheLongFormIsHandedOverAsItIs) {
    InstallThroughElevatedRun(game, desktop, L"\\\\?\\" + game.path());
}

TEST_F(AdministratorOnDemand, NoChangesNothingAndStartsNoOtherRun) {
    RefusingFolder refusal(game.path());
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    PlayerSession session({}, kLimitedToken);
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    const HWND dialog = session.BeginInstall(game.path());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        session.AnswerBox({kAdministratorTitle, kAskInstall, {IDYES, IDNO}, L"warning"}, IDNO, L"", 60000));
    // Any box or run that followed the No would have started before the handler returned.
    ASSERT_TRUE(HandlerDone(dialog)) << "the dialog does not answer after No";
    const auto windows = session.installer().Windows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](HWND w) { return IsWindowVisible(w) && ClassOf(w) == L"#32770"; }))
        << "another box followed the No";
    EXPECT_EQ(OtherProcessWindow(session.installer().processId(), kInstallDialogTitle), nullptr)
        << "an elevated run started";
    EXPECT_TRUE(IsWindow(dialog));
    refusal.Lift();
    EXPECT_EQ(NamesIn(game.path()).size(), GameFolder::GameFiles().size()) << "the game folder changed";
    EXPECT_FALSE(PathExists(desktop.shortcut()));
    PostClose(dialog);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    ASSERT_NO_FATAL_FAILURE(session.Quit());
}

// A box of another process than `processId` (the elevated run's), by its title; its process
// in `owner`.
HWND OtherProcessBox(DWORD processId, const Text& title, DWORD& owner) {
    const HWND box = OtherProcessWindow(processId, title);
    owner = 0;
    if (box) GetWindowThreadProcessId(box, &owner);
    return box && ClassOf(box) == L"#32770" ? box : nullptr;
}

constexpr wchar_t kFailedTitle[] = L"汉化没有安装成功";
constexpr wchar_t kEndedUnfinished[] =
    L"以管理员身份运行的安装程序没有做完安装就结束了（它可能被强制关闭了、出错退出了，或者被安全软件拦截了），"
    L"汉化没有安装成功。\r\n"
    L"游戏目录里还留着这次没做完的改动：下次安装或卸载的时候，安装程序会先把游戏目录恢复原状。\r\n"
    L"请再点一次“进行安装”。";
constexpr wchar_t kRefusedEvenAsAdministrator[] =
    L"即使以管理员身份运行，游戏目录也不允许写入，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"可能的原因：Windows 安全中心的“受控文件夹访问”拦截了安装程序（可以在“病毒和威胁防护”的“勒索软件防护”里允许它），"
    L"游戏目录的权限设置不允许改动，或者游戏目录在网络文件夹里（它的权限由共享它的电脑决定）。\r\n"
    L"请处理好以后再安装一次，或者选择其他游戏目录。";
constexpr wchar_t kNetworkFolderRefused[] =
    L"游戏目录在网络文件夹里，这台电脑没有写入它的权限，汉化没有安装，游戏目录里的文件都没有改动。\r\n"
    L"以管理员身份运行也没有用：网络文件夹的权限由共享它的电脑决定。"
    L"请在那台电脑上允许写入这个文件夹，或者把游戏复制到这台电脑上，然后再安装一次。";

// The elevated run ended by force while its journal was in the folder (as by Task Manager,
// a crash or security software): the player's run says it did not finish, never "done",
// and the next install puts the folder right first. An older patch.xp3 held open without
// sharing keeps the elevated run in its retries long enough to be ended half way.
TEST_F(AdministratorOnDemand, AnElevatedRunKilledHalfWayIsToldAsNotFinishedAndTheNextInstallPutsItRight) {
    const Text oldPatch = game.path() + L"\\patch.xp3";
    WriteTestFile(oldPatch, "an older patch");
    RefusingFolder refusal(game.path());
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    PlayerSession session({}, kLimitedToken);
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    const HWND dialog = session.BeginInstall(game.path());
    ASSERT_NE(dialog, nullptr);
    UniqueFile held;
    ASSERT_NO_FATAL_FAILURE(session.AnswerBox({kAdministratorTitle, kAskInstall, {IDYES, IDNO}, L"warning"}, IDYES, L"",
                                              60000, [&] {
                                                  refusal.Lift();
                                                  ASSERT_FALSE(refusal.refusing()) << "chattr -i failed";
                                                  held.reset(CreateFileW(oldPatch.c_str(), GENERIC_READ, 0, nullptr,
                                                                         OPEN_EXISTING, 0, nullptr));
                                                  ASSERT_TRUE(held.valid()) << "patch.xp3 could not be held";
                                              }));
    HWND elevatedDialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (elevatedDialog = OtherProcessWindow(session.installer().processId(),
                                                                            kInstallDialogTitle)) != nullptr; },
                          30000))
        << "no dialog of an elevated run";
    DWORD elevatedId = 0;
    GetWindowThreadProcessId(elevatedDialog, &elevatedId);
    const UniqueKernelHandle elevated(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, elevatedId));
    ASSERT_TRUE(elevated.valid());
    const Text journal = game.path() + L"\\~tvc~journal";
    ASSERT_TRUE(WaitUntil([&] { return PathExists(journal); }, 30000)) << "the elevated run wrote no journal";
    ASSERT_TRUE(TerminateProcess(elevated.get(), 1));
    ASSERT_EQ(WaitForSingleObject(elevated.get(), 30000), WAIT_OBJECT_0);
    ASSERT_NO_FATAL_FAILURE(session.AnswerBox({kFailedTitle, kEndedUnfinished, {IDOK}, L"warning"}, IDOK,
                                              L"elevated_run_ended", 60000, [&] {
                                                  EXPECT_TRUE(PathExists(journal));
                                                  EXPECT_FALSE(PathExists(desktop.shortcut()));
                                              }));
    ASSERT_TRUE(HandlerDone(dialog)) << "the dialog does not answer after the box";
    const auto windows = session.installer().Windows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](HWND w) { return IsWindowVisible(w) && ClassOf(w) == L"#32770"; }))
        << "another box followed";
    EXPECT_FALSE(PathExists(desktop.shortcut()));
    held.reset();
    PostClose(dialog);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    // What the box says to do: the next install finishes the one cut short first.
    ASSERT_NO_FATAL_FAILURE(session.Install(game.path()));
    EXPECT_FALSE(PathExists(journal));
    EXPECT_EQ(ReadTestFile(oldPatch).size(), PatchMembers()[0].bytes.size());
    EXPECT_TRUE(PathExists(desktop.shortcut()));
    ASSERT_NO_FATAL_FAILURE(session.Quit());
}

// A folder that refuses an administrator too (controlled folder access, its own rights):
// the elevated run says so, names the likely causes and changes nothing; the player's run
// adds nothing to it.
TEST_F(AdministratorOnDemand, AFolderThatRefusesAdministratorsTooIsToldSoAndNothingChanges) {
    RefusingFolder refusal(game.path());
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    PlayerSession session({}, kLimitedToken);
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    const HWND dialog = session.BeginInstall(game.path());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        session.AnswerBox({kAdministratorTitle, kAskInstall, {IDYES, IDNO}, L"warning"}, IDYES, L"", 60000));
    HWND box = nullptr;
    DWORD elevatedId = 0;
    ASSERT_TRUE(WaitUntil([&] { return (box = OtherProcessBox(session.installer().processId(), kFailedTitle,
                                                              elevatedId)) != nullptr; },
                          60000))
        << "the elevated run showed no failure";
    const UniqueKernelHandle elevated(OpenProcess(SYNCHRONIZE, FALSE, elevatedId));
    ASSERT_TRUE(elevated.valid());
    EXPECT_EQ(ToUtf8(ReadMessageBox(box).text), ToUtf8(kRefusedEvenAsAdministrator));
    SaveScreenshot(box, L"refused_even_as_administrator");
    PressButton(GetDlgItem(box, IDOK));
    ASSERT_EQ(WaitForSingleObject(elevated.get(), 30000), WAIT_OBJECT_0) << "the elevated run did not end";
    ASSERT_TRUE(HandlerDone(dialog)) << "the dialog does not answer after the elevated run";
    const auto windows = session.installer().Windows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](HWND w) { return IsWindowVisible(w) && ClassOf(w) == L"#32770"; }))
        << "the player's run showed a box of its own after the elevated run's";
    refusal.Lift();
    EXPECT_EQ(NamesIn(game.path()).size(), GameFolder::GameFiles().size()) << "the game folder changed";
    EXPECT_FALSE(PathExists(desktop.shortcut()));
    PostClose(dialog);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    ASSERT_NO_FATAL_FAILURE(session.Quit());
}

// A network folder's rights are the other computer's: no administrator's run is offered,
// and the player is told why. Wine's drive type "network" stands in for a mapped share.
TEST_F(AdministratorOnDemand, ANetworkFolderGetsNoOfferAndIsToldWhy) {
    const Text drive = Environment(L"TOVELA_TEST_NETWORK_DRIVE");
    ASSERT_FALSE(drive.empty()) << "the session has no network drive";
    const Text folder = drive + L"\\Tovela " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const auto& [file, bytes] : GameFolder::GameFiles()) WriteTestFile(folder + L"\\" + file, bytes);
    {
        RefusingFolder refusal(folder);
        ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
        PlayerSession session({}, kLimitedToken);
        ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
        const HWND dialog = session.BeginInstall(folder);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            session.AnswerBox({kFailedTitle, kNetworkFolderRefused, {IDOK}, L"warning"}, IDOK, L"", 60000));
        ASSERT_TRUE(HandlerDone(dialog));
        EXPECT_EQ(OtherProcessWindow(session.installer().processId(), kInstallDialogTitle), nullptr)
            << "an elevated run started";
        refusal.Lift();
        EXPECT_EQ(NamesIn(folder).size(), GameFolder::GameFiles().size()) << "the game folder changed";
        PostClose(dialog);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
        ASSERT_NO_FATAL_FAILURE(session.Quit());
    }
    RemoveTree(folder);
}

// A run started with the hand-over's switch is an elevated one: whatever follows the switch,
// it never opens a start window (which would only wait there, the player's run behind it),
// and it ends with a code the player's run tells as "not finished".
TEST(ElevatedRun, AHandOverItCannotReadOpensNoStartWindowAndEndsAsNotFinished) {
    const PlayerFolder download(L"下载", ArchiveBeside::File);
    for (const Text arguments : {L"--tovela-as-administrator repair \"C:\\Games\" \"C:\\dl\\database.bin\"",
                                 L"--tovela-as-administrator install \"Games\\Tovela\" \"C:\\dl\\database.bin\"",
                                 L"--tovela-as-administrator"}) {
        Text command = L"\"" + download.installer() + L"\" " + arguments;
        STARTUPINFOW startup{sizeof startup};
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, download.folder().c_str(),
                                   &startup, &info));
        const UniqueKernelHandle thread(info.hThread);
        const UniqueKernelHandle process(info.hProcess);
        if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            FAIL() << "still running (a start window?) after " << ToUtf8(arguments);
        }
        DWORD exitCode = 0;
        ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
        EXPECT_EQ(exitCode, 0x7E03u) << ToUtf8(arguments);
    }
}

// An install killed as it began left its journal and its staging folder in a folder that
// refuses a plain run: the next plain run cannot undo it (Wine answers its deletes with
// success while the names stay, as Windows leaves a name it refuses), says so and offers to
// go on as administrator; the elevated run undoes it and installs.
TEST_F(AdministratorOnDemand, ARecoveryThatNeedsAdministratorRightsIsOfferedAndTheElevatedRunInstalls) {
    const Text journal = game.path() + L"\\~tvc~journal", staging = game.path() + L"\\~tvc~stage";
    WriteTestFile(journal, "tovela-chs-journal 1\n");
    ASSERT_TRUE(CreateDirectoryW(staging.c_str(), nullptr));
    RefusingFolder refusal(game.path());
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    PlayerSession session({}, kLimitedToken);
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    const HWND dialog = session.BeginInstall(game.path());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(session.AnswerBox({kAdministratorTitle, AskRecoveryInstall(staging), {IDYES, IDNO}, L"warning"},
                                              IDYES, L"", 60000, [&] {
                                                  EXPECT_TRUE(PathExists(journal)) << "the plain run took it as undone";
                                                  refusal.Lift();
                                                  ASSERT_FALSE(refusal.refusing()) << "chattr -i failed";
                                              }));
    ASSERT_NO_FATAL_FAILURE(
        session.AnswerBox({kInstallDoneTitle, kInstallDoneText, {IDOK}, nullptr}, IDOK, L"", 60000, [&] {
            EXPECT_TRUE(PathExists(game.path() + L"\\tovela_chs.exe"));
            EXPECT_FALSE(PathExists(journal));
            EXPECT_FALSE(PathExists(staging));
        }));
    session.ExpectDialogGone(dialog);
    EXPECT_TRUE(PathExists(desktop.shortcut()));
    ASSERT_NO_FATAL_FAILURE(session.Quit());
}

}  // namespace
