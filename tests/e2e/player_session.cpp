/*
 * Plays the part of a player for the end-to-end tests: builds a patch archive, a game folder and a
 * private desktop folder, then drives the installer's windows by mouse and keyboard. A session
 * writes its files, starts the installer, and needs WaitForStartWindow before other steps, because
 * they work from the start_ handle it stores. Install and Uninstall open the dialog, type the
 * folder, answer the message boxes in order and wait for the dialog to go. AnswerBox records when
 * it clicked, and Install measures the pause before unpacking from that. Fatal assertions end only
 * the function they stand in, so callers check for them or for a null window.
 */
#include "tests/e2e/player_session.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>

#include "tests/e2e/player_texts.h"
#include "payload/zip/zip_builder.h"

#ifndef E2E_LAUNCHER
#error "E2E_LAUNCHER must name the launcher file the installer embeds"
#endif

namespace {

// Text without a GBK form is reported as a failure, but the test runs on with whatever bytes there
// are.
std::string Gbk(const Text& text) {
    std::string bytes;
    if (!EncodeCodePage(text, kCodePageGbk, bytes)) ADD_FAILURE() << ToUtf8(text) << " has no GBK form";
    return bytes;
}

// ZIP names use forward slashes, and a trailing one marks a folder.
std::string ZipName(const PatchMember& member) {
    Text name = member.path;
    // The slashes are changed before encoding, because the second byte of a GBK character can be
    // 0x5C, the backslash. 乗 is 81 5C, and a replacement made on the bytes would break it.
    for (wchar_t& c : name) {
        if (c == L'\\') c = L'/';
    }
    return Gbk(member.folder ? name + L"/" : name);
}

// Wine keeps the icon control of a box without an icon, visible and holding no icon.
bool HoldsAnIcon(HWND iconControl) {
    // A call that times out returns zero, so a box that hangs counts as holding no icon.
    DWORD_PTR icon = 0;
    return iconControl && SendMessageTimeoutW(iconControl, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &icon) && icon;
}

// Null when there is no such child, so callers check before use.
HWND FirstChild(HWND parent, const Text& className) {
    const auto children = Children(parent, className);
    return children.empty() ? nullptr : children.front();
}

}  // namespace

// Leaves out the entry with the empty path. Folders get a trailing backslash, so a folder "data"
// and a file "data" compare as different.
std::vector<std::string> PathsOf(const FolderSnapshot& snapshot) {
    std::vector<std::string> paths;
    for (const auto& [path, entry] : snapshot)
        if (!path.empty()) paths.push_back(ToUtf8(path) + (entry.folder ? "\\" : ""));
    // Sorted again here, since the UTF-8 form and the added backslash can order differently from
    // the snapshot's keys.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Built on first use and shared afterwards, so the archive and the checks made against it see the
// same bytes and times. Each folder stands before the files inside it.
const std::vector<PatchMember>& PatchMembers() {
    // Big enough that the bar moves; the seconds are even, as DOS times can only be.
    static const std::vector<PatchMember> members = {
        {L"patch.xp3", false, NoiseBytes(300'000, 7), DosDateTime(2021, 3, 4, 5, 6, 8)},
        {L"data", true, "", DosDateTime(2021, 3, 4, 5, 6, 8)},
        {L"data\\scenario.ks", false, "*start\r\n[cm]\r\n", DosDateTime(2019, 12, 31, 23, 59, 58)},
        {L"data\\剧本.ks", false, "「你好，Tovela。」\r\n", DosDateTime(2022, 7, 1, 0, 0, 0)},
        {L"data\\立绘", true, "", DosDateTime(2022, 7, 1, 0, 0, 0)},
        {L"data\\立绘\\乗.txt", false, std::string(5000, 'z'), DosDateTime(2020, 2, 29, 12, 34, 56)},
        {L"汉化说明.txt", false, Gbk(L"岚舟汉化组 汉化说明\r\n"), DosDateTime(2023, 11, 5, 8, 0, 2)},
    };
    return members;
}

std::string PatchArchive() { return PatchArchiveOf(PatchMembers()); }

std::string PatchArchiveOf(const std::vector<PatchMember>& members) {
    std::vector<ZipEntry> entries;
    for (const PatchMember& member : members) {
        ZipEntry entry = member.folder ? FolderEntry(ZipName(member))
                                       : FileEntry(ZipName(member), member.bytes, member.bytes.size() < 100 ? 0 : 8);
        entry.dosDateTime = member.dosDateTime;
        entries.push_back(std::move(entry));
    }
    return BuildZip(entries);
}

// The high word of dosDateTime is the date and the low word the time. The conversion applies no
// time zone, so the result is the DOS clock reading as it stands.
FILETIME MemberTime(const PatchMember& member) {
    FILETIME time{};
    DosDateTimeToFileTime(HIWORD(member.dosDateTime), LOWORD(member.dosDateTime), &time);
    return time;
}

std::string BuiltLauncher() { return ReadTestFile(WinePath(FromUtf8(E2E_LAUNCHER))); }

// path_ is made from root_, so root_ has to be initialised first, which means declared first in
// the class.
GameFolder::GameFolder(const Text& name) : path_(root_ / name) {
    if (!CreateDirectoryW(path_.c_str(), nullptr)) {
        ADD_FAILURE() << "cannot create the game folder " << ToUtf8(path_) << ", error " << GetLastError();
        return;
    }
    for (const auto& [file, bytes] : GameFiles()) WriteTestFile(path_ + L"\\" + file, bytes);
}

const std::vector<std::pair<Text, std::string>>& GameFolder::GameFiles() {
    static const std::vector<std::pair<Text, std::string>> files = {
        {L"tovela.exe", "MZ the game itself, a stand-in"},
        {L"data.xp3", "the game's original data"},
    };
    return files;
}

// Empty when the shell names no desktop. A trailing backslash is dropped, so the result can be
// compared with other paths and have names appended.
Text DesktopFolder() {
    wchar_t desktop[MAX_PATH] = L"";
    if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE)) return L"";
    Text path = desktop;
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

namespace {
constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

bool SetDesktopValue(const Text& folder) {
    // The registry counts bytes and includes the terminating null: a path of 10 characters gives
    // 22.
    const auto bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", REG_EXPAND_SZ, folder.c_str(), bytes) ==
           ERROR_SUCCESS;
}
}  // namespace

OwnDesktop::OwnDesktop() {
    wchar_t value[MAX_PATH * 2] = L"";
    DWORD size = sizeof value;
    // RRF_NOEXPAND keeps variables such as %USERPROFILE% as written, so the destructor puts back
    // the same text and not one expanded path.
    if (RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, value, &size) == ERROR_SUCCESS) {
        previous_ = value;
    }
    if (!SetDesktopValue(folder_.path())) ADD_FAILURE() << "cannot move the desktop folder";
    // Asks the shell again, because a successful registry write alone does not show that the shell
    // follows it.
    EXPECT_EQ(ToUtf8(DesktopFolder()), ToUtf8(folder_.path())) << "the desktop folder did not move";
}

// Runs before folder_ is destroyed, so the setting stops naming the temporary folder while that
// still exists. With no earlier value saved, the value is deleted.
OwnDesktop::~OwnDesktop() {
    if (previous_) {
        SetDesktopValue(*previous_);
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kShellFolders, L"Desktop");
    }
}

PlayerSession::PlayerSession(const std::vector<std::pair<Text, std::string>>& extraFiles,
                             const EnvironmentChanges& environment)
    : player_(std::make_unique<PlayerFolder>(L"download", ArchiveBeside::Nothing)) {
    // The archive and the extra files must be in place before the process starts, since it may
    // look for them, or load them, at once.
    WriteTestFile(player_->folder() + L"\\database.bin", PatchArchive());
    for (const auto& [name, bytes] : extraFiles) WriteTestFile(player_->folder() + L"\\" + name, bytes);
    installer_ = std::make_unique<InstallerProcess>(player_->installer(), workingFolder_.path(), environment);
}

// Releases the installer before the folders it was started from, whatever the order the members
// are declared in.
PlayerSession::~PlayerSession() { installer_.reset(); }

void PlayerSession::WaitForStartWindow() {
    ASSERT_TRUE(installer_->started()) << "CreateProcessW failed, error " << installer_->startError();
    start_ = installer_->WaitForWindow(kStartWindowTitle);
    ASSERT_NE(start_, nullptr) << "the start window did not appear";
}

// Returns a window, so it cannot use the ASSERT macros, which need a void function. It records a
// plain failure and returns null.
HWND PlayerSession::OpenDialog() {
    const HWND button = FindChild(start_, L"Button", kInstallOrUninstall);
    if (!button) {
        ADD_FAILURE() << "the start window has no button " << ToUtf8(kInstallOrUninstall);
        return nullptr;
    }
    ClickWithMouse(button);
    const HWND dialog = installer_->WaitForWindow(kInstallDialogTitle);
    if (!dialog) ADD_FAILURE() << "a click on " << ToUtf8(kInstallOrUninstall) << " opened no dialog";
    return dialog;
}

// The wait compares the whole content of the box, so the box must be empty beforehand: typing does
// not clear it.
void PlayerSession::EnterFolder(HWND dialog, const Text& folder) {
    const HWND box = FirstChild(dialog, L"Edit");
    ASSERT_NE(box, nullptr) << "the dialog has no folder box";
    const Text missed = ClickToFocus(*installer_, box);
    // Taken before the assertion below, which would leave the function without a picture.
    if (!missed.empty()) SaveScreenshot(nullptr, L"folder_box_not_focused");
    ASSERT_EQ(ToUtf8(missed), "") << "a click did not focus the folder box";
    TypeWithKeyboard(folder);
    ASSERT_TRUE(WaitUntil([&] { return ControlText(box) == folder; }))
        << "typed " << ToUtf8(folder) << ", the box holds " << ToUtf8(ControlText(box));
}

// Checks one message box against what is expected, then clicks the button with the id `answer`. An
// empty `screenshot` takes no picture.
void PlayerSession::AnswerBox(const ExpectedBox& expected, int answer, const Text& screenshot, DWORD timeoutMs,
                              const std::function<void()>& before) {
    const HWND box = installer_->WaitForMessageBox(timeoutMs);
    ASSERT_NE(box, nullptr) << "no message box \"" << ToUtf8(expected.title) << "\" within " << timeoutMs << " ms";
    const MessageBoxView view = ReadMessageBox(box);
    EXPECT_EQ(ToUtf8(view.title), ToUtf8(expected.title));
    EXPECT_EQ(ToUtf8(view.text), ToUtf8(expected.text));
    // Only the view is sorted, so expected.buttons must be given in ascending order, as in IDYES
    // (6), IDNO (7).
    auto buttons = view.buttonIds;
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, expected.buttons) << "buttons of \"" << ToUtf8(expected.title) << "\"";
    // A null icon is a check too: the box must then show none.
    if (expected.icon) {
        ASSERT_NE(view.iconControl, nullptr) << "\"" << ToUtf8(expected.title) << "\" shows no icon";
        EXPECT_EQ(ToUtf8(ShownStandardIcon(view.iconControl)), ToUtf8(expected.icon));
    } else {
        EXPECT_FALSE(HoldsAnIcon(view.iconControl)) << "\"" << ToUtf8(expected.title) << "\" shows an icon";
    }
    if (!screenshot.empty()) {
        ParkMouse();
        SaveScreenshot(box, screenshot);
    }
    // Runs while the box is still open and unanswered, so a caller can look at or change things at
    // that point.
    if (before) before();
    const HWND button = GetDlgItem(box, answer);
    ASSERT_NE(button, nullptr) << "\"" << ToUtf8(expected.title) << "\" has no button " << answer;
    lastAnswerClicked_ = GetTickCount();
    ClickWithMouse(button);
    // Waiting until the box is destroyed keeps the next AnswerBox from finding this one again.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }))
        << "a click on button " << answer << " did not close \"" << ToUtf8(expected.title) << "\"";
}

void PlayerSession::ExpectDialogGone(HWND dialog) {
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); })) << "the dialog is still open after " << kWaitMs << " ms";
    EXPECT_EQ(installer_->CountVisible(kInstallDialogTitle), 0);
    EXPECT_TRUE(IsWindowEnabled(start_)) << "the start window stays disabled";
    // Polled, not read once, as activation may reach the start window slightly after the dialog is
    // gone.
    EXPECT_TRUE(WaitUntil([&] { return installer_->ActiveWindow() == start_; }))
        << "the start window is not the active window; active: " << ToUtf8(DescribeWindow(installer_->ActiveWindow()))
        << ", foreground: " << ToUtf8(DescribeWindow(GetForegroundWindow())) << ", start window "
        << ToUtf8(DescribeWindow(start_)) << ", enabled " << IsWindowEnabled(start_);
}

void PlayerSession::Install(const Text& gameFolder, const ScreenshotNames& shots) {
    const HWND dialog = BeginInstall(gameFolder, shots);
    ASSERT_NE(dialog, nullptr);
    // The player's pause: nothing reaches the game folder for 3000 ms after the terms are
    // accepted. The click is timed before it is given, so the span seen is never shorter.
    const DWORD termsAccepted = lastAnswerClicked_;
    if (cleanFolderBefore_) {
        // Any change in the number of entries counts. A fresh GameFolder holds 2, so the first new
        // name ends the wait.
        ASSERT_TRUE(WaitUntil([&] { return NamesIn(gameFolder).size() != gameEntriesBefore_; }, 60000))
        << "the install wrote nothing into the game folder";
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000B00 is 0xC00, or 3072 ms.
        EXPECT_GE(GetTickCount() - termsAccepted, 3000u) << "the install did not wait 3000 ms before it unpacked";
    }
    ASSERT_NO_FATAL_FAILURE(
        AnswerBox({kInstallDoneTitle, kInstallDoneText, {IDOK}, nullptr}, IDOK, shots.installDone, 60000));
    ExpectDialogGone(dialog);
}

// Returns with the install still running and the dialog open; the caller has to see it through to
// the final box. Null means a step failed.
HWND PlayerSession::BeginInstall(const Text& gameFolder, const ScreenshotNames& shots) {
    const HWND dialog = OpenDialog();
    if (!dialog) return nullptr;
    bool done = false;
    // The steps run in a lambda so that their fatal failures end only them.
    [&] {
        ASSERT_NO_FATAL_FAILURE(EnterFolder(dialog, gameFolder));
        const HWND label = FirstChild(dialog, L"TovelaLabel");
        ASSERT_NE(label, nullptr) << "the dialog has no label";
        EXPECT_FALSE(IsWindowVisible(label)) << "the label shows before the install";
        const std::vector<Text> entries = NamesIn(gameFolder);
        // Counted before the install button is pressed, so Install can tell the first write from
        // what was already there.
        gameEntriesBefore_ = entries.size();
        // What an earlier install left may be put right before the pause: time only a
        // folder that holds none of the installer's own files.
        cleanFolderBefore_ = !entries.empty() && std::none_of(entries.begin(), entries.end(), [](const Text& name) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            return name.rfind(L"~tvc~", 0) == 0;
        });
        ClickWithMouse(FindChild(dialog, L"Button", kInstallButton));
        ASSERT_NO_FATAL_FAILURE(
            AnswerBox({kTermsTitle, kTermsText, {IDYES, IDNO}, L"information"}, IDYES, shots.terms, kWaitMs));

        // The label shows through the wait that comes before any file is written.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(label) && ControlText(label) == kInstallRunningLabel; }, 2500))
            << "the label did not show " << ToUtf8(kInstallRunningLabel) << "; it holds " << ToUtf8(ControlText(label));
        if (!shots.running.empty()) {
            ParkMouse();
            SaveScreenshot(dialog, shots.running);
        }
        done = true;
    }();
    return done ? dialog : nullptr;
}

// For a button press that must end in exactly one box with an OK button and leave the dialog open.
// The dialog is then closed here, ready for another call.
void PlayerSession::PressForOneBox(const Text& gameFolder, const Text& button, const Text& title, const Text& text,
                                   const wchar_t* icon) {
    const HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(EnterFolder(dialog, gameFolder));
    ClickWithMouse(FindChild(dialog, L"Button", button));
    ASSERT_NO_FATAL_FAILURE(AnswerBox({title, text, {IDOK}, icon}, IDOK, L"", kWaitMs));
    // A second box would be open once the handler answers: it opens before its own loop runs.
    ASSERT_TRUE(HandlerDone(dialog)) << "the dialog does not answer after the box";
    const auto windows = installer_->Windows();
    // #32770 is the system's class for message boxes. The dialog is still open at this point, so
    // the check relies on its having a class of its own.
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](HWND w) { return ClassOf(w) == L"#32770"; }))
        << "another box followed";
    ASSERT_TRUE(IsWindow(dialog)) << "the dialog closed";
    PostClose(dialog);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); })) << "the dialog did not close";
}

// The confirmation must come first and the result second. The dialog is expected to close by
// itself after that.
void PlayerSession::Uninstall(const Text& gameFolder, const ScreenshotNames& shots) {
    const HWND dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(EnterFolder(dialog, gameFolder));
    ClickWithMouse(FindChild(dialog, L"Button", kUninstallButton));
    ASSERT_NO_FATAL_FAILURE(AnswerBox({kUninstallConfirmTitle, kUninstallConfirmText, {IDYES, IDNO}, L"information"}, IDYES,
                                      shots.uninstallConfirm, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(
        AnswerBox({kUninstallDoneTitle, kUninstallDoneText, {IDOK}, nullptr}, IDOK, shots.uninstallDone, kWaitMs));
    ExpectDialogGone(dialog);
}

// Call it with no dialog open, since the start window is disabled under one. Closing by message
// lets the program end by itself, so the exit code checked is its own.
void PlayerSession::Quit() {
    PostClose(start_);
    const auto exitCode = installer_->WaitForExit();
    ASSERT_TRUE(exitCode.has_value()) << "still running " << kWaitMs << " ms after WM_CLOSE";
    EXPECT_EQ(*exitCode, 0u);
}
