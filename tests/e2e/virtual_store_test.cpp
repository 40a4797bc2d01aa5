// Old copies of the patch's files in the player's VirtualStore (an earlier tool without a
// manifest, run as a limited user, wrote them there instead of into Program Files): a game
// without a manifest loads those instead. After the install the player is shown where they
// are and may move just those to the Recycle Bin; nothing else there is touched. Files
// planted in the prefix's %LOCALAPPDATA%\VirtualStore stand in for them.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "tests/e2e/player_session.h"
#include "tests/e2e/player_texts.h"

namespace {

constexpr wchar_t kTitle[] = L"发现旧的汉化文件";
constexpr wchar_t kFound[] =
    L"Windows 的 VirtualStore 文件夹里有和汉化同名的旧文件（以前有程序没有管理员权限却要写入游戏目录，"
    L"Windows 就把文件放到了这里）：\r\n";
constexpr wchar_t kAsk[] =
    L"游戏可能会读取这些旧文件，而不是刚刚安装的汉化。\r\n"
    L"要把这些文件移到回收站吗？VirtualStore 里的其他文件（比如游戏存档）不会被动到。";

Text VirtualStore() {
    wchar_t local[MAX_PATH] = L"";
    if (!SHGetSpecialFolderPathW(nullptr, local, CSIDL_LOCAL_APPDATA, FALSE)) return L"";
    return Text(local) + L"\\VirtualStore";
}

class VirtualStoreCopies : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(VirtualStore().empty());
        store = VirtualStore() + game.path().substr(2);  // the game's path without its drive
        // The patch's own files, and the player's that only share the folder.
        for (const auto& [file, bytes] : planted) {
            const Text path = store + L"\\" + file;
            SHCreateDirectoryExW(nullptr, path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
            WriteTestFile(path, bytes);
        }
    }
    void TearDown() override { RemoveTree(VirtualStore()); }

    // Installs and answers the box about the copies with `answer`.
    void InstallAndAnswer(int answer) {
        PlayerSession session;
        ASSERT_NO_FATAL_FAILURE(session.WaitForStartWindow());
        const HWND dialog = session.BeginInstall(game.path());
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            session.AnswerBox({kInstallDoneTitle, kInstallDoneText, {IDOK}, nullptr}, IDOK, L"", 60000));
        // Named one a line below the folder, in the record's order.
        const Text text = kFound + store + L"\r\ndata\\scenario.ks\r\npatch.xp3\r\n" + kAsk;
        ASSERT_NO_FATAL_FAILURE(
            session.AnswerBox({kTitle, text, {IDYES, IDNO}, L"warning"}, answer, L"virtual_store_copies", kWaitMs));
        session.ExpectDialogGone(dialog);
        ASSERT_NO_FATAL_FAILURE(session.Quit());
    }

    const GameFolder game{L"Program Files (x86)"};
    const OwnDesktop desktop;
    Text store;
    const std::vector<std::pair<Text, std::string>> planted = {
        {L"patch.xp3", "an old patch"},
        {L"data\\scenario.ks", "an old scenario"},
        {L"data\\notes.ks", "not the patch's"},
        {L"savedata\\save1.dat", "the player's save"},
        {L"config.ini", "the game's settings"},
    };
};

TEST_F(VirtualStoreCopies, YesMovesJustThePatchsCopiesAway) {
    ASSERT_NO_FATAL_FAILURE(InstallAndAnswer(IDYES));
    EXPECT_FALSE(PathExists(store + L"\\patch.xp3"));
    EXPECT_FALSE(PathExists(store + L"\\data\\scenario.ks"));
    for (const wchar_t* kept : {L"data\\notes.ks", L"savedata\\save1.dat", L"config.ini"})
        EXPECT_TRUE(PathExists(store + L"\\" + kept)) << ToUtf8(kept) << " was touched";
    EXPECT_EQ(ReadTestFile(game.path() + L"\\patch.xp3").size(), PatchMembers()[0].bytes.size());
}

TEST_F(VirtualStoreCopies, NoLeavesEverythingThere) {
    ASSERT_NO_FATAL_FAILURE(InstallAndAnswer(IDNO));
    for (const auto& [file, bytes] : planted) EXPECT_EQ(ReadTestFile(store + L"\\" + file), bytes) << ToUtf8(file);
}

}  // namespace
