// What a player sees right after starting the installer: the start window when
// database.bin lies beside it, only the archive-missing message box otherwise.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/installer_driver.h"
#include "tests/e2e/player_texts.h"

namespace {

bool IsArchiveMissingBox(const SeenWindow& seen) {
    return seen.className == L"#32770" && seen.title == kArchiveMissingTitle;
}

// Whether the watcher saw the window that the test itself found: without it, an empty
// list of what was visible would prove nothing.
bool WatcherSaw(const std::vector<SeenWindow>& seen, const Text& title) {
    return std::any_of(seen.begin(), seen.end(), [&](const SeenWindow& s) { return s.title == title; });
}

void ExpectOnlyTheMessageBoxWasVisible(const InstallerProcess& installer) {
    const std::vector<SeenWindow> everVisible = installer.EverVisible();
    EXPECT_TRUE(std::any_of(everVisible.begin(), everVisible.end(), IsArchiveMissingBox))
        << "the watcher never saw the message box";
    for (const SeenWindow& seen : everVisible) {
        EXPECT_TRUE(IsArchiveMissingBox(seen))
            << "a window was visible: class " << ToUtf8(seen.className) << ", title " << ToUtf8(seen.title);
    }
}

}  // namespace

TEST(RunLocale, TheCodePageIsTheOneLangAsksFor) {
    // Guards the English run: it would prove nothing on a Chinese code page.
    const Text language = RunLanguage();
    if (language.rfind(L"zh_CN", 0) == 0) {
        EXPECT_EQ(GetACP(), 936u);
    } else if (language.rfind(L"en_US", 0) == 0) {
        EXPECT_EQ(GetACP(), 1252u);
    } else {
        ADD_FAILURE() << "LANG is " << ToUtf8(language) << "; the tests run under zh_CN or en_US";
    }
}

enum class StartedBy { FullPath, ShortPath };

struct MissingCase {
    const char* name;
    const wchar_t* folder;
    ArchiveBeside beside;
    bool archiveInWorkingFolder;  // the current folder must not count
    PlayerPlace place = PlayerPlace::OwnFolder;
    const wchar_t* text = kArchiveMissingText;
    StartedBy startedBy = StartedBy::FullPath;
};

// The program's path in 8.3 names, as Windows gives it to a program started so.
Text ShortPath(const Text& path) {
    wchar_t shortPath[MAX_PATH] = L"";
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    return length > 0 && length < MAX_PATH ? Text(shortPath, length) : Text();
}

class ArchiveMissing : public testing::TestWithParam<MissingCase> {};

TEST_P(ArchiveMissing, OnlyTheMessageBoxThenExitCodeZero) {
    const MissingCase& c = GetParam();
    PlayerFolder player(c.folder, c.beside, L"database.bin", c.place);
    TempFolder workingFolder(L"tovela-e2e-cwd");
    if (c.archiveInWorkingFolder) WriteTestFile(workingFolder / L"database.bin", "PK\5\6" + std::string(18, '\0'));
    Text exe = player.installer();
    if (c.startedBy == StartedBy::ShortPath) {
        exe = ShortPath(exe);
        ASSERT_FALSE(exe.empty()) << "no 8.3 path for " << ToUtf8(player.installer());
        // Otherwise the case would prove nothing about the long form.
        ASSERT_EQ(exe.find(L"Temp1_tovela_chs_1.0.zip"), Text::npos) << ToUtf8(exe);
    }

    InstallerProcess installer(exe, workingFolder.path());
    ASSERT_TRUE(installer.started()) << "CreateProcessW failed, error " << installer.startError();
    const HWND box = installer.WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no message box within " << kWaitMs << " ms";
    const MessageBoxView view = ReadMessageBox(box);
    EXPECT_EQ(ToUtf8(view.title), ToUtf8(kArchiveMissingTitle));
    EXPECT_EQ(ToUtf8(view.text), ToUtf8(c.text));
    EXPECT_EQ(view.buttonIds, std::vector<int>{IDOK}) << "one OK button";
    ASSERT_NE(view.iconControl, nullptr) << "the box shows no icon";
    EXPECT_EQ(ToUtf8(ShownStandardIcon(view.iconControl)), "information");
    SaveScreenshot(box, L"archive_missing");

    const HWND ok = GetDlgItem(box, IDOK);
    ASSERT_NE(ok, nullptr);
    // The watcher runs on a thread of its own: answer only once it has looked at the box.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<SeenWindow> seen = installer.EverVisible();
        return std::any_of(seen.begin(), seen.end(), IsArchiveMissingBox);
    })) << "the watcher never saw the message box";
    PressButton(ok);
    const auto exitCode = installer.WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << "still running " << kWaitMs << " ms after OK";
    EXPECT_EQ(*exitCode, 0u);
    ExpectOnlyTheMessageBoxWasVisible(installer);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchiveMissing,
    testing::Values(MissingCase{"nothing_beside_it", L"download", ArchiveBeside::Nothing, false},
                    MissingCase{"a_folder_of_that_name", L"download", ArchiveBeside::FolderOfThatName, false},
                    MissingCase{"only_in_the_working_folder", L"汉化补丁", ArchiveBeside::Nothing, true},
                    // Where WinRAR, 7-Zip and Explorer's zip folders put a program they start
                    // from inside an archive.
                    MissingCase{"winrar_temp_folder", L"Rar$EXa6212.41512", ArchiveBeside::Nothing, false,
                                PlayerPlace::ArchiveToolTemp, kStartedInsideDownloadText},
                    MissingCase{"seven_zip_temp_folder", L"7zO8A31C2F1", ArchiveBeside::Nothing, false,
                                PlayerPlace::ArchiveToolTemp, kStartedInsideDownloadText},
                    MissingCase{"explorer_zip_temp_folder", L"Temp1_tovela_chs_1.0.zip\\tovela_chs_1.0",
                                ArchiveBeside::Nothing, false, PlayerPlace::ArchiveToolTemp,
                                kStartedInsideDownloadText},
                    MissingCase{"temp_folder_by_its_short_name", L"Temp1_tovela_chs_1.0.zip\\tovela_chs_1.0",
                                ArchiveBeside::Nothing, false, PlayerPlace::ArchiveToolTemp,
                                kStartedInsideDownloadText, StartedBy::ShortPath},
                    // A folder of that name is no archive, wherever it is.
                    MissingCase{"temp_folder_with_a_folder_of_that_name", L"7zO1B2C3D4E",
                                ArchiveBeside::FolderOfThatName, false, PlayerPlace::ArchiveToolTemp,
                                kStartedInsideDownloadText}),
    [](const auto& info) { return std::string(info.param.name); });

struct PresentCase {
    const char* name;
    const wchar_t* folder;
    const wchar_t* archiveName;
    PlayerPlace place = PlayerPlace::OwnFolder;
};

class ArchivePresent : public testing::TestWithParam<PresentCase> {};

// The folder names are ones that an ANSI path on an English system cannot carry.
TEST_P(ArchivePresent, TheStartWindowAppearsCentredAndClosingExitsWithZero) {
    const PresentCase& c = GetParam();
    PlayerFolder player(c.folder, ArchiveBeside::File, c.archiveName, c.place);
    TempFolder workingFolder(L"tovela-e2e-cwd");

    InstallerProcess installer(player.installer(), workingFolder.path());
    ASSERT_TRUE(installer.started()) << "CreateProcessW failed, error " << installer.startError();
    const HWND window = installer.WaitForWindow(kStartWindowTitle);
    ASSERT_NE(window, nullptr) << "no visible window titled " << ToUtf8(kStartWindowTitle) << " within "
                               << kWaitMs << " ms";
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 460);
    EXPECT_EQ(outer.top, 240);
    EXPECT_EQ(outer.right, 1460);
    EXPECT_EQ(outer.bottom, 840);
    for (const wchar_t* caption : {L"安装或卸载", L"访问汉化组贴吧", L"汉化问题报错"}) {
        EXPECT_NE(FindChild(window, L"Button", caption), nullptr) << "no button " << ToUtf8(caption);
    }
    if (std::string(c.name) == "plain") {
        ParkMouse();
        SaveScreenshot(window, L"start_window");  // once two captures agree: drawn
    }

    // The watcher runs on a thread of its own: close only once it has looked at the window.
    EXPECT_TRUE(WaitUntil([&] { return WatcherSaw(installer.EverVisible(), kStartWindowTitle); }))
        << "the watcher never saw the start window";
    PostClose(window);
    const auto exitCode = installer.WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << "still running " << kWaitMs << " ms after WM_CLOSE";
    EXPECT_EQ(*exitCode, 0u);
    const std::vector<SeenWindow> everVisible = installer.EverVisible();
    for (const SeenWindow& seen : everVisible) {
        EXPECT_EQ(ToUtf8(seen.title), ToUtf8(kStartWindowTitle)) << "another window was visible, class "
                                                                 << ToUtf8(seen.className);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchivePresent,
    testing::Values(PresentCase{"plain", L"download", L"database.bin"},
                    PresentCase{"name_in_other_case", L"download", L"DataBase.BIN"},
                    PresentCase{"chinese_folder", L"《Tovela》汉化补丁", L"database.bin"},
                    PresentCase{"gbk_trail_byte_backslash_folder", L"乗り物", L"database.bin"},
                    PresentCase{"folder_outside_gbk", L"한국어 패치", L"database.bin"},
                    // The whole download unpacked under the temporary folder starts as anywhere.
                    PresentCase{"whole_download_in_temp_folder", L"Rar$EXa0.77", L"database.bin",
                                PlayerPlace::ArchiveToolTemp}),
    [](const auto& info) { return std::string(info.param.name); });
