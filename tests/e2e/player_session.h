#pragma once
// A player's whole visit: a download folder with our own database.bin, a game folder, and
// the installer driven through the start window, the dialog and every message box of an
// install and an uninstall. The checks of what lands on disk live with the tests.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/installer_driver.h"
#include "tests/e2e/player_texts.h"
#include "tests/payload/folder_snapshot.h"
#include "tests/support/shortcut_reader.h"

// Paths of what a snapshot holds below its folder, as UTF-8, for messages; folders end
// in a backslash.
std::vector<std::string> PathsOf(const FolderSnapshot& snapshot);

// The patch the tests ship: members in central-directory order, each with its DOS time.
struct PatchMember {
    Text path;  // relative, with backslashes; a folder ends in no separator
    bool folder = false;
    std::string bytes;
    DWORD dosDateTime = 0;
};
const std::vector<PatchMember>& PatchMembers();
// The members as a ZIP archive; names in GBK without the UTF-8 flag, as Chinese Windows
// tools write them.
std::string PatchArchive();
// The same of other members: another version of the patch.
std::string PatchArchiveOf(const std::vector<PatchMember>& members);
// The last-write time a member must get: its DOS time taken as UTC, unshifted.
FILETIME MemberTime(const PatchMember& member);

// The launcher the build embeds, as a file.
std::string BuiltLauncher();

// A game folder named `name` inside a fresh temp folder, holding the game's own files.
class GameFolder {
public:
    explicit GameFolder(const Text& name);
    [[nodiscard]] const Text& path() const { return path_; }
    // The files the game had before any install.
    static const std::vector<std::pair<Text, std::string>>& GameFiles();

private:
    TempFolder root_{L"tovela-e2e-game"};
    Text path_;
};

// The desktop folder that programs are told, with no trailing backslash.
Text DesktopFolder();

// The user's desktop folder moved to a fresh folder for as long as this lives, and put back
// after. Wine links a prefix's Desktop to the Unix home folder, which every prefix of the
// machine shares: there a shortcut could come from, or be removed by, another test run.
class OwnDesktop {
public:
    OwnDesktop();
    ~OwnDesktop();
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;
    [[nodiscard]] const Text& folder() const { return folder_.path(); }
    // Where the install must put its shortcut.
    [[nodiscard]] Text shortcut() const { return folder_ / kShortcutFile; }

private:
    TempFolder folder_{L"tovela-e2e-desktop"};
    std::optional<Text> previous_;
};


// Names of screenshots to take at each step; empty: none.
struct ScreenshotNames {
    Text terms, running, installDone, uninstallConfirm, uninstallDone;
};

class PlayerSession {
public:
    // Lays out the download folder with our archive (and any `extraFiles`) and starts the
    // installer from it.
    explicit PlayerSession(const std::vector<std::pair<Text, std::string>>& extraFiles = {},
                           const EnvironmentChanges& environment = {});
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    [[nodiscard]] const PlayerFolder& download() const { return *player_; }
    [[nodiscard]] InstallerProcess& installer() { return *installer_; }
    [[nodiscard]] HWND startWindow() const { return start_; }

    // Each fails the test (fatally) when a window, text or reaction is not as a player must see it.
    void WaitForStartWindow();
    // Through "安装或卸载", the folder typed into the box, "进行安装", Yes, the wait, OK.
    void Install(const Text& gameFolder, const ScreenshotNames& shots = {});
    // The install up to the label shown once the terms are accepted: the dialog, or null
    // when a step failed.
    HWND BeginInstall(const Text& gameFolder, const ScreenshotNames& shots = {});
    // Through "安装或卸载", the folder typed into the box and a click on `button`, which
    // must show exactly this one box (`icon`: "information", "warning" or none); it is
    // answered with OK, and the dialog, which must still be open, closed.
    void PressForOneBox(const Text& gameFolder, const Text& button, const Text& title, const Text& text,
                        const wchar_t* icon);
    // Through "安装或卸载", the folder typed into the box, "卸载汉化", Yes, OK.
    void Uninstall(const Text& gameFolder, const ScreenshotNames& shots = {});
    // Closes the start window; the program must end with exit code 0.
    void Quit();

    // A real click on "安装或卸载"; the dialog, or null (the test has failed then).
    HWND OpenDialog();
    // The dialog is gone and the start window is enabled and active again.
    void ExpectDialogGone(HWND dialog);

    struct ExpectedBox {
        Text title;
        Text text;
        std::vector<int> buttons;
        const wchar_t* icon;  // the standard icon it shows, or null
    };
    // Waits for the box, checks it, saves its screenshot and answers it with a click;
    // `before` runs once the box is checked, before the click.
    void AnswerBox(const ExpectedBox& expected, int answer, const Text& screenshot, DWORD timeoutMs,
                   const std::function<void()>& before = {});

private:
    void EnterFolder(HWND dialog, const Text& folder);

    std::unique_ptr<PlayerFolder> player_;
    TempFolder workingFolder_{L"tovela-e2e-cwd"};
    std::unique_ptr<InstallerProcess> installer_;
    HWND start_ = nullptr;
    DWORD lastAnswerClicked_ = 0;  // GetTickCount just before the last box's button was clicked
    size_t gameEntriesBefore_ = 0;  // what the game folder held before the install was pressed
    bool cleanFolderBefore_ = false;  // and no interrupted install was left in it
};
