#pragma once
// Drives the real installer in a process of its own, as a player would: lays out a
// download folder, starts the program, finds its windows, clicks, types and reads them.
// Everything goes through wide Win32 calls and window messages, so it runs the same on
// Windows as under Wine.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "tests/support/screen_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_script.h"

// Every wait is bounded by this unless a step says otherwise.
inline constexpr DWORD kWaitMs = 5000;

// Polls `condition` until it holds or `timeoutMs` passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitMs);

// Checks that something did not happen wait for an event ordered after it: a message the
// program must have handled, input it must have taken, a window state (below, with the
// input helpers), or, for web pages, the stand-in browsers' end.
// Waits until no stand-in browser of this session runs. The program's ShellExecute returns
// once the stand-in's process exists, so after a hand-shake that the handler which opened
// pages has returned, this is the moment every page it opened is in the browser log.
[[nodiscard]] bool BrowsersDone();

enum class ArchiveBeside { File, Nothing, FolderOfThatName };

// Where the download folder lies: in a folder of its own under the user's profile, as an
// unpacked download does, or as an archive tool unpacks a program it starts, straight under
// the temporary folder (`folderName` is then the tool's path there, such as
// "7zO8A31C2F1" or "Temp1_patch.zip\\patch").
enum class PlayerPlace { OwnFolder, ArchiveToolTemp };

// A player's download folder holding a copy of the installer and, as asked, database.bin.
class PlayerFolder {
public:
    PlayerFolder(const Text& folderName, ArchiveBeside archive, const Text& archiveName = L"database.bin",
                 PlayerPlace place = PlayerPlace::OwnFolder);
    ~PlayerFolder();
    PlayerFolder(const PlayerFolder&) = delete;
    PlayerFolder& operator=(const PlayerFolder&) = delete;
    [[nodiscard]] const Text& folder() const { return folder_; }
    [[nodiscard]] Text installer() const { return folder_ + L"\\tovela_chs_setup.exe"; }

private:
    std::unique_ptr<TempFolder> root_;  // OwnFolder
    Text madeInTemp_;                   // ArchiveToolTemp: the top folder made there
    Text folder_;
};

struct SeenWindow {
    HWND hwnd = nullptr;
    Text className, title;
};

Text TitleOf(HWND hwnd);
// The names of what a folder holds, files and folders, without "." and "..".
std::vector<Text> NamesIn(const Text& folder);
// A window as a failure message names it: "title" (class, handle), or none.
Text DescribeWindow(HWND hwnd);
// The text a control holds now (an edit box's content), asked of the control itself.
Text ControlText(HWND control);

// Variables set (or replaced) in the environment a started program gets.
using EnvironmentChanges = std::vector<std::pair<Text, Text>>;
// This process's environment with the changes made, as a block for CreateProcessW.
std::vector<wchar_t> EnvironmentBlock(const EnvironmentChanges& changes);
// A variable of this process's environment, or "".
Text Environment(const wchar_t* name);

class InstallerProcess {
public:
    // No command line, and a working folder other than the program's own.
    InstallerProcess(const Text& exe, const Text& workingFolder, const EnvironmentChanges& environment = {});
    ~InstallerProcess();  // ends a process that a failed test left running
    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    [[nodiscard]] bool started() const { return process_ != nullptr; }
    [[nodiscard]] DWORD processId() const { return processId_; }
    [[nodiscard]] DWORD startError() const { return startError_; }

    // Its top-level windows, hidden ones included.
    [[nodiscard]] std::vector<HWND> Windows() const;
    // A visible top-level window of it with this title (and class, when given), or null.
    [[nodiscard]] HWND VisibleWindow(const Text& title, const Text& className = L"") const;
    [[nodiscard]] HWND WaitForWindow(const Text& title, const Text& className = L"", DWORD timeoutMs = kWaitMs) const;
    [[nodiscard]] int CountVisible(const Text& title) const;
    // The first visible message box (class #32770) of it, or null.
    [[nodiscard]] HWND WaitForMessageBox(DWORD timeoutMs = kWaitMs) const;

    // Its GUI thread's active and focused windows.
    [[nodiscard]] HWND ActiveWindow() const;
    [[nodiscard]] HWND FocusedWindow() const;

    // The exit code, or nothing while it still runs after `timeoutMs`.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = kWaitMs);

    // Every top-level window of it that was seen visible since the start.
    [[nodiscard]] std::vector<SeenWindow> EverVisible() const;

private:
    void Watch();

    HANDLE process_ = nullptr;
    DWORD processId_ = 0, threadId_ = 0, startError_ = 0;
    std::thread watcher_;
    mutable std::mutex seenLock_;
    std::vector<SeenWindow> seen_;
    std::atomic<bool> stopWatching_{false};
};

// A child control of `parent` by its class and caption, or null.
HWND FindChild(HWND parent, const Text& className, const Text& caption);
std::vector<HWND> Children(HWND parent, const Text& className);

struct MessageBoxView {
    Text title, text;
    std::vector<int> buttonIds;
    std::vector<Text> buttonCaptions;
    HWND iconControl = nullptr;
};
MessageBoxView ReadMessageBox(HWND box);
// Which of the standard icons (information, warning, error, question) the control shows,
// judged from the screen; "" when none looks like it.
Text ShownStandardIcon(HWND iconControl);

// Input as a player gives it.
// A real left click (SendInput) in the middle of the window: it reaches the control only
// when the system would let a player's click through (not under a modal dialog).
void ClickWithMouse(HWND hwnd);
// Clicks a control as a player does to put the caret in it, once its window is enabled,
// active and drawn, and waits for the installer to give it the focus. Returns "" when the
// control has the focus, else where the focus and activation were.
Text ClickToFocus(const InstallerProcess& installer, HWND control);
// Hand-shakes with the program, each ordered after what a check looks at; false when the
// program never answered. The first two move the focus.
// Every click and key given before; `unfocused` is a control without the focus that a
// click does nothing else to (an edit box), and has the focus afterwards.
bool InputTaken(const InstallerProcess& installer, HWND unfocused);
bool PostedTaken(const InstallerProcess& installer);  // every message posted before
bool HandlerDone(HWND window);  // the handler running now returned, or opened a loop
// Moves the pointer off every window of ours, so no button is shown hovered.
void ParkMouse();
void PressButton(HWND button);         // BM_CLICK
void PostKey(HWND target, UINT vk);    // WM_KEYDOWN, WM_KEYUP
void TypeText(HWND target, const Text& text);  // WM_CHAR per character
// Types on the keyboard (SendInput, one Unicode key stroke per character) into whatever
// has the focus, as a player's input method would deliver text.
void TypeWithKeyboard(const Text& text);
void PressCloseBox(HWND window);       // WM_SYSCOMMAND SC_CLOSE
void PostClose(HWND window);           // WM_CLOSE

// The stand-in browser's record of opened links, one URL a line.
class BrowserLog {
public:
    BrowserLog();
    [[nodiscard]] bool available() const { return !path_.empty(); }
    [[nodiscard]] const Text& path() const { return path_; }
    [[nodiscard]] std::vector<std::string> Lines() const;

private:
    Text path_;
};

// Saves a screenshot under the build's screenshot folder; the name gets the locale of the
// run when it is not the Chinese one, so both runs keep their pictures.
void SaveScreenshot(HWND window, const Text& baseName);
// The LANG of this run, such as "zh_CN.UTF-8".
Text RunLanguage();
