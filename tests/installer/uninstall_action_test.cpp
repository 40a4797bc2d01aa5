#include <gtest/gtest.h>
#include <windows.h>

#include "tests/installer/action_fixture.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using UninstallAction = InstallerActions;

struct Shown {
    std::string title, text;
    bool icon;
};

const Shown kConfirm{"QAQ", "准备对汉化进行卸载\r\n真的真的要卸载汉化咩？QAQ", true};
const Shown kDone{"卸载完成", "汉化卸载完成了 _(:3 」∠)_", false};

TEST_F(UninstallAction, ChecksComeInOrderAndOnlyYesRemovesThePatch) {
    struct Case {
        const char* name;
        std::vector<const wchar_t*> files;  // in the folder before
        bool emptyBox;
        std::vector<int> answers;
        std::vector<Shown> boxes;
        std::vector<const wchar_t*> left;  // in the folder after
        bool closes;
    } cases[] = {
        {"empty box", {L"tovela.exe", L"tovela_chs.exe"}, true, {IDOK},
         {{"错误了", "请选择补丁的安装路径", true}}, {L"tovela.exe", L"tovela_chs.exe"}, false},
        {"no game even with the launcher", {L"tovela_chs.exe", L"patch.xp3"}, false, {IDOK},
         {{"_(:3 」∠)_", "路径好像不正确耶", true}}, {L"tovela_chs.exe", L"patch.xp3"}, false},
        {"not installed even with patch.xp3", {L"tovela.exe", L"patch.xp3"}, false, {IDOK},
         {{"_(:3 」∠)_", "好像乃还没安装汉化耶", true}}, {L"tovela.exe", L"patch.xp3"}, false},
        {"answered no", {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3"}, false, {IDNO}, {kConfirm},
         {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3"}, false},
        {"installed", {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3", L"data.xp3"}, false, {IDYES, IDOK},
         {kConfirm, kDone}, {L"tovela.exe", L"data.xp3"}, true},
        {"installed without patch.xp3", {L"tovela.exe", L"tovela_chs.exe"}, false, {IDYES, IDOK},
         {kConfirm, kDone}, {L"tovela.exe"}, true},
        {"names as stored on disk", {L"Tovela.EXE", L"TOVELA_CHS.exe", L"Patch.XP3"}, false, {IDYES, IDOK},
         {kConfirm, kDone}, {L"Tovela.EXE"}, true},
    };
    for (const Case& c : cases) {
        TempFolder folder(L"卸载");
        for (const wchar_t* name : c.files) WriteTestFile(folder / name, "x");
        const ActionRun run = Press(卸载汉化按钮, c.emptyBox ? L"" : folder.path(), c.answers);
        ASSERT_EQ(run.boxes.size(), c.boxes.size()) << c.name;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(ToUtf8(run.boxes[i].title), c.boxes[i].title) << c.name;
            EXPECT_EQ(ToUtf8(run.boxes[i].text), c.boxes[i].text) << c.name;
            EXPECT_EQ(run.boxes[i].hasIcon, c.boxes[i].icon) << c.name;
        }
        EXPECT_EQ(run.dialogStillOpen, !c.closes) << c.name;
        size_t present = 0;
        for (const wchar_t* name : {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3", L"data.xp3"}) {
            present += PathExists(folder / name);
        }
        EXPECT_EQ(present, c.left.size()) << c.name;
        for (const wchar_t* name : c.left) EXPECT_TRUE(PathExists(folder / name)) << c.name << ": " << ToUtf8(name);
    }
}

TEST_F(UninstallAction, AFileThatCannotBeRemovedIsToldNotDone) {
    TempFolder folder(L"只读");
    for (const wchar_t* name : {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3"}) WriteTestFile(folder / name, "x");
    SetFileAttributesW((folder / L"tovela_chs.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    const ActionRun run = Press(卸载汉化按钮, folder.path(), {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(ToUtf8(run.boxes[1].title), "汉化没有卸载干净");
    EXPECT_NE(run.boxes[1].text.find(folder / L"tovela_chs.exe"), Text::npos) << "the box names the file left";
    EXPECT_TRUE(run.dialogStillOpen);
    EXPECT_TRUE(PathExists(folder / L"tovela_chs.exe"));
    EXPECT_FALSE(PathExists(folder / L"patch.xp3"));
}

}  // namespace
