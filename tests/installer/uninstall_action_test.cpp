/*
 * Presses the uninstall button on temporary game folders with scripted answers to the message
 * boxes, then checks the boxes shown, whether the dialog stayed open and what is left on disk. The
 * first tests place small files by hand; the RecordedUninstall tests install an archive through
 * the same dialog first. In both, one file that cannot be deleted must leave the whole folder as
 * it was. Folders are therefore recorded before the button is pressed, and a handle that blocks a
 * file is closed before the folder is read again.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/handles.h"
#include "platform/shell_services.h"
#include "tests/installer/action_fixture.h"
#include "tests/payload/folder_snapshot.h"
#include "payload/zip/zip_builder.h"
#include "tests/support/shortcut_reader.h"
#include "ui/install_dialog.h"

namespace {

using namespace install_dialog;
using UninstallAction = InstallerActions;

// What a message box is expected to show, in UTF-8; the wide text of a run goes through ToUtf8
// before it is compared.
struct Shown {
    std::string title, text;
    bool icon;
};

const Shown kConfirm{"QAQ", "准备对汉化进行卸载\r\n真的真的要卸载汉化咩？QAQ", true};
const Shown kDone{"卸载完成", "汉化卸载完成了 _(:3 」∠)_", false};

// The names in a folder, without reading any file (one may be held open).
std::vector<Text> PathsIn(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAW entry;
    // FindFirstFileW already fills entry with the first match, so the loop tests the handle first
    // and calls FindNextFileW after the entry has been used. A folder that cannot be searched
    // gives an empty list.
    const UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    for (bool more = search.valid(); more; more = FindNextFileW(search.get(), &entry)) {
        const Text name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    }
    // The order of a search depends on the file system; sorting lets two lists be compared with
    // ==.
    std::sort(names.begin(), names.end());
    return names;
}

// The launcher alone decides whether the patch counts as installed: tovela.exe with patch.xp3 is
// refused, while tovela.exe with tovela_chs.exe is uninstalled. A missing game is reported before
// a missing patch.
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
        // For the empty box the folder is still made and filled, so the check that its files stay
        // has something to look at.
        const ActionRun run = Press(卸载汉化按钮, c.emptyBox ? L"" : folder.path(), c.answers);
        ASSERT_EQ(run.boxes.size(), c.boxes.size()) << c.name;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(ToUtf8(run.boxes[i].title), c.boxes[i].title) << c.name;
            EXPECT_EQ(ToUtf8(run.boxes[i].text), c.boxes[i].text) << c.name;
            EXPECT_EQ(run.boxes[i].hasIcon, c.boxes[i].icon) << c.name;
        }
        EXPECT_EQ(run.dialogStillOpen, !c.closes) << c.name;
        // Counting the four known names catches leftovers that the list alone would miss. After
        // "installed" the count must be 2, for tovela.exe and data.xp3; a patch.xp3 still there
        // would make it 3. Windows ignores case in names, so Tovela.EXE counts as tovela.exe.
        size_t present = 0;
        for (const wchar_t* name : {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3", L"data.xp3"}) {
            present += PathExists(folder / name);
        }
        EXPECT_EQ(present, c.left.size()) << c.name;
        for (const wchar_t* name : c.left) EXPECT_TRUE(PathExists(folder / name)) << c.name << ": " << ToUtf8(name);
    }
}

TEST_F(UninstallAction, ReadOnlyAndHiddenFilesGoAndAFileInUseKeepsBoth) {
    constexpr const char* kInUseAdvice =
        "\r\n这个文件正被其他程序使用。请先关闭游戏（以及可能打开着游戏文件的其他程序），然后再卸载一次。";
    struct Case {
        const char* name;
        const wchar_t* file;  // the one made read-only, hidden or held open
        DWORD attributes;     // 0: held open with no sharing instead
    } cases[] = {
        {"read-only patch.xp3", L"patch.xp3", FILE_ATTRIBUTE_READONLY},
        {"read-only launcher", L"tovela_chs.exe", FILE_ATTRIBUTE_READONLY},
        {"hidden launcher", L"tovela_chs.exe", FILE_ATTRIBUTE_HIDDEN},
        {"read-only and hidden patch.xp3", L"patch.xp3", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {"launcher held open", L"tovela_chs.exe", 0},
        {"patch.xp3 held open", L"patch.xp3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder(L"卸载");
        for (const wchar_t* name : {L"tovela.exe", L"tovela_chs.exe", L"patch.xp3"}) WriteTestFile(folder / name, "x");
        const std::vector<Text> before = PathsIn(folder.path());
        UniqueFile holder;
        if (c.attributes) {
            ASSERT_TRUE(SetFileAttributesW((folder / c.file).c_str(), c.attributes));
        } else {
            // Share mode 0 refuses every other open of the file, including one for deletion, for
            // as long as holder has it.
            holder.reset(CreateFileW((folder / c.file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(holder);
        }
        const ActionRun run = Press(卸载汉化按钮, folder.path(), {IDYES, IDOK});
        // Released before the checks, since ReadTestFile below could not open the file while it is
        // held with no sharing.
        holder.reset();
        ASSERT_EQ(run.boxes.size(), 2u);
        if (c.attributes) {
            EXPECT_EQ(ToUtf8(run.boxes[1].text), kDone.text);
            EXPECT_FALSE(PathExists(folder / L"tovela_chs.exe"));
            EXPECT_FALSE(PathExists(folder / L"patch.xp3"));
            // The whole list is compared, so a file moved to another name instead of deleted fails
            // here even though both PathExists checks pass.
            EXPECT_EQ(PathsIn(folder.path()), std::vector<Text>{L"tovela.exe"}) << "nothing left under another name";
        } else {
            EXPECT_EQ(ToUtf8(run.boxes[1].title), "汉化没有卸载干净");
            EXPECT_EQ(ToUtf8(run.boxes[1].text), "有一个文件删不掉，汉化没有卸载，游戏目录里的文件都没有改动：\r\n" +
                                                     ToUtf8(folder / c.file) + kInUseAdvice);
            EXPECT_TRUE(run.dialogStillOpen);
            EXPECT_EQ(PathsIn(folder.path()), before) << "both stay";
            for (const wchar_t* name : {L"tovela_chs.exe", L"patch.xp3"}) EXPECT_EQ(ReadTestFile(folder / name), "x");
        }
    }
}

// After an install through the dialog of an archive that adds files and a folder and
// replaces a game file.
class RecordedUninstall : public UninstallAction {
protected:
    // Returns void because the ASSERT macros need it. Installs into the fixture's game folder and
    // proves the starting point of the uninstall tests: two boxes, the dialog closed and the
    // shortcut made.
    void Install() {
        WriteArchive(BuildZip({FileEntry("patch.xp3", "translated"), FileEntry("data.xp3", "translated data"),
                               FileEntry("movie/op.mpg", "film"), FileEntry("readme.txt", "read me")}));
        const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        ASSERT_FALSE(run.dialogStillOpen);
        ASSERT_TRUE(PathExists(DesktopLink()));
    }
};

TEST_F(RecordedUninstall, GivesTheFolderBackKeepsThePlayersFilesAndRemovesTheShortcut) {
    const FolderSnapshot before = TakeSnapshot(game.path());
    Install();
    // save.dat was never in the archive, while readme.txt was installed and then changed. Both
    // must stay, but the extra box names readme.txt and not save.dat.
    WriteTestFile(game / L"save.dat", "saved game");
    WriteTestFile(game / L"readme.txt", "the player's notes");

    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDYES, IDOK, IDOK});
    ASSERT_EQ(run.boxes.size(), 3u);
    EXPECT_EQ(ToUtf8(run.boxes[1].text), kDone.text);
    EXPECT_EQ(ToUtf8(run.boxes[2].title), "保留了改动过的文件");
    EXPECT_NE(run.boxes[2].text.find(game / L"readme.txt"), Text::npos) << "the box names the file kept";
    EXPECT_EQ(run.boxes[2].text.find(L"save.dat"), Text::npos) << "the player's own files are not the patch's";
    EXPECT_FALSE(run.dialogStillOpen);
    EXPECT_FALSE(PathExists(DesktopLink()));

    FolderSnapshot after = TakeSnapshot(game.path());
    EXPECT_EQ(after.at(L"readme.txt").bytes, "the player's notes");
    EXPECT_EQ(after.at(L"save.dat").bytes, "saved game");
    // With these two taken out, a difference that remains is something the uninstall did not undo,
    // such as a movie folder left behind.
    after.erase(L"readme.txt");
    after.erase(L"save.dat");
    EXPECT_EQ(DescribeDifferences(before, after), "");
}

TEST_F(RecordedUninstall, AFileInUseIsNamedAndNothingIsChanged) {
    Install();
    const FolderSnapshot installed = TakeSnapshot(game.path());
    // Others may still read the film but not write or delete it, a milder lock than the one with
    // no sharing above.
    UniqueFile held(CreateFileW((game / L"movie\\op.mpg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDYES, IDOK});
    held.reset();
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(ToUtf8(run.boxes[1].title), "汉化没有卸载干净");
    EXPECT_NE(run.boxes[1].text.find(game / L"movie\\op.mpg"), Text::npos) << "the box names the file in use";
    EXPECT_TRUE(run.dialogStillOpen);
    EXPECT_EQ(ChangedSince(installed, game.path()), "");
    EXPECT_TRUE(PathExists(DesktopLink()));
}

TEST_F(RecordedUninstall, AShortcutToAnotherFoldersLauncherStays) {
    Install();
    TempFolder other(L"其他");
    // Points the same desktop link at another folder's launcher after the install. The uninstall
    // has to go by the link's target, not by its name, and it keeps the link without a box about
    // it.
    ASSERT_TRUE(CreateShortcut(DesktopLink(), other / L"tovela_chs.exe", L"", L"", other.path() + L"\\"));
    const ActionRun run = Press(卸载汉化按钮, game.path(), {IDYES, IDOK});
    EXPECT_EQ(run.boxes.size(), 2u);
    EXPECT_FALSE(PathExists(game / L"tovela_chs.exe"));
    EXPECT_TRUE(PathExists(DesktopLink()));
}

}  // namespace
