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
#include "tests/support/unix_side.h"
#include "tests/support/ui_script.h"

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

TEST_F(AdministratorOnDemand, YesInstallsThroughTheElevatedRunAndTheShortcutIsOnThePlayersDesktop) {
    RefusingFolder refusal(game.path());
    ASSERT_TRUE(refusal.refusing()) << "chattr +i failed (the tests run as root)";
    PlayerSession session({}, kLimitedToken);
    ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
    const HWND dialog = session.BeginInstall(game.path());
    ASSERT_NE(dialog, nullptr);
    HWND elevatedDialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(session.AnswerBox({kAdministratorTitle, kAskInstall, {IDYES, IDNO}, L"warning"}, IDYES,
                                              L"administrator_offer", 60000, [&] {
                                                  EXPECT_FALSE(PathExists(desktop.shortcut()));
                                                  refusal.Lift();  // as UAC would give the right to write
                                                  ASSERT_FALSE(refusal.refusing()) << "chattr -i failed";
                                              }));
    // The elevated run shows its own dialog while it works.
    ASSERT_TRUE(WaitUntil([&] { return (elevatedDialog = OtherProcessWindow(session.installer().processId(),
                                                                            kInstallDialogTitle)) != nullptr; },
                          30000))
        << "no dialog of an elevated run";
    ASSERT_NO_FATAL_FAILURE(
        session.AnswerBox({kInstallDoneTitle, kInstallDoneText, {IDOK}, nullptr}, IDOK, L"", 60000, [&] {
            EXPECT_FALSE(IsWindow(elevatedDialog)) << "the elevated run still shows its dialog";
            EXPECT_TRUE(PathExists(game.path() + L"\\patch.xp3"));
            EXPECT_TRUE(PathExists(game.path() + L"\\tovela_chs.exe"));
        }));
    session.ExpectDialogGone(dialog);
    EXPECT_TRUE(PathExists(desktop.shortcut())) << "no shortcut on the player's desktop";
    ASSERT_NO_FATAL_FAILURE(session.Quit());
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
