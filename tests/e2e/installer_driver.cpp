/*
 * Runs the built installer as a separate process and lets a test watch it, give it input and read
 * its windows. A PlayerFolder lays out the copy to run; an InstallerProcess starts it, finds its
 * windows by process id and keeps a thread that records the visible ones under a lock. Mouse
 * clicks and typed text can go through SendInput, to whatever the system would give them to, or be
 * posted straight to one window. Waits poll through WaitUntil. A check that something did not
 * happen belongs after the hand-shake that fits how the input was given.
 */
#include "tests/e2e/installer_driver.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/handles.h"
#include "tests/support/screen_capture.h"
#include "tests/support/ui_script.h"

#ifndef E2E_INSTALLER
#error "E2E_INSTALLER must name the built installer"
#endif

namespace {

Text BuiltInstaller() { return WinePath(FromUtf8(E2E_INSTALLER)); }
Text DemoArchive() { return WinePath(FromUtf8(E2E_DEMO_ARCHIVE)); }

// Travels through the LPARAM of EnumWindows. Both it and the vector may live on the caller's
// stack, since the enumeration ends before the call returns.
struct EnumState {
    DWORD processId;
    std::vector<HWND>* windows;
};

BOOL CALLBACK CollectOfProcess(HWND hwnd, LPARAM lParam) {
    auto* state = reinterpret_cast<EnumState*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == state->processId) state->windows->push_back(hwnd);
    // FALSE would end the enumeration at this window, so TRUE is returned for windows of other
    // processes too.
    return TRUE;
}

std::vector<HWND> WindowsOf(DWORD processId) {
    std::vector<HWND> windows;
    EnumState state{processId, &windows};
    EnumWindows(CollectOfProcess, reinterpret_cast<LPARAM>(&state));
    return windows;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lParam) {
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

GUITHREADINFO GuiInfo(DWORD threadId) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is set. After a failure the rest is still zero, so
    // callers see null for both the active and the focused window.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(threadId, &info);
    return info;
}

}  // namespace

Text Environment(const wchar_t* name) {
    wchar_t value[1024] = L"";
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    // On success the length leaves out the terminator; for a value that does not fit it is the
    // size needed, 1024 or more here. Unset, empty and too long variables all come back as "".
    return length > 0 && length < 1024 ? Text(value) : Text();
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, so 32 ms. The condition is tested before the time, so it runs at least once
        // even with a timeout of 0.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

bool BrowsersDone() {
    return WaitUntil([] {
        // A snapshot is closed as a file is, and is INVALID_HANDLE_VALUE when it fails.
        const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        // A failed snapshot says nothing about what runs, so it counts as not done and the next
        // poll tries again.
        if (!snapshot) return false;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        bool running = false;
        for (BOOL more = Process32FirstW(snapshot.get(), &entry); more && !running;
             more = Process32NextW(snapshot.get(), &entry))
            running = CompareStringOrdinal(entry.szExeFile, -1, L"browser_stand_in.exe", -1, TRUE) == CSTR_EQUAL;
        return !running;
    });
}

namespace {
Text TempFolderPath() {
    wchar_t temp[MAX_PATH] = L"";
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    // A length of MAX_PATH or more means the buffer was too small and holds no path, so the result
    // is empty then.
    Text path(temp, length < MAX_PATH ? length : 0);
    // Callers put their own backslash before a name, so the one GetTempPathW ends with is dropped.
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

// Creates each folder of `relative` below `base`; false when one cannot be made.
bool CreateFolders(const Text& base, const Text& relative) {
    Text path = base;
    size_t start = 0;
    while (start <= relative.size()) {
        // With "Temp1_patch.zip\patch" the first end is 15 and makes the outer folder. The next
        // search from 16 finds nothing, so the end becomes the size, 21, and "patch" is made
        // inside; start is then 22 and the loop ends.
        const size_t end = std::min(relative.find(L'\\', start), relative.size());
        path += L"\\" + relative.substr(start, end - start);
        // A folder that exists already fails as well, so what an earlier run left behind is
        // reported and not reused.
        if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
        start = end + 1;
    }
    return true;
}
}  // namespace

// Problems are reported with ADD_FAILURE, since a constructor cannot use ASSERT. The object exists
// even so, and the test goes on unless it checks for itself.
PlayerFolder::PlayerFolder(const Text& folderName, ArchiveBeside archive, const Text& archiveName, PlayerPlace place) {
    bool made = false;
    if (place == PlayerPlace::OwnFolder) {
        // Not under the temporary folder: a program started there is taken for one an archive
        // tool unpacked alone.
        root_ = std::make_unique<TempFolder>(L"tovela-e2e", UserProfileFolder());
        folder_ = *root_ / folderName;
        // CreateDirectoryW makes one level, so here the folder name has to be a single component,
        // unlike in the temporary folder.
        made = CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
    } else {
        const Text temp = TempFolderPath();
        // Records the top folder alone, because removing it takes everything below:
        // "Temp1_patch.zip" for "Temp1_patch.zip\patch". Without a backslash find returns npos and
        // the whole name is kept.
        madeInTemp_ = temp + L"\\" + folderName.substr(0, folderName.find(L'\\'));
        folder_ = temp + L"\\" + folderName;
        made = CreateFolders(temp, folderName);
    }
    if (!made) {
        ADD_FAILURE() << "cannot create the player's folder " << ToUtf8(folder_) << ", error " << GetLastError();
        return;
    }
    if (!CopyFileW(BuiltInstaller().c_str(), installer().c_str(), TRUE)) {
        ADD_FAILURE() << "cannot copy the installer from " << ToUtf8(BuiltInstaller()) << ", error "
                      << GetLastError();
    }
    const Text archivePath = folder_ + L"\\" + archiveName;
    switch (archive) {
        case ArchiveBeside::File:
            if (!CopyFileW(DemoArchive().c_str(), archivePath.c_str(), TRUE)) {
                ADD_FAILURE() << "cannot copy the demo archive from " << ToUtf8(DemoArchive());
            }
            break;
        case ArchiveBeside::FolderOfThatName:
            if (!CreateDirectoryW(archivePath.c_str(), nullptr)) ADD_FAILURE() << "cannot create the folder";
            break;
        case ArchiveBeside::Nothing:
            break;
    }
}

PlayerFolder::~PlayerFolder() {
    // Empty for OwnFolder, whose folder belongs to root_ and is left to it.
    if (!madeInTemp_.empty()) RemoveTree(madeInTemp_);
}

std::vector<Text> NamesIn(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAW found;
    const UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    // A folder that does not exist gives the same empty list as one without entries, so a caller
    // that must tell them apart has to check first.
    if (!search) return names;
    do {
        const Text name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search.get(), &found));
    return names;
}

// For a window of another process GetWindowTextW reads the stored caption without sending a
// message, so a busy installer cannot block the caller. Captions are cut at 1023 characters.
Text TitleOf(HWND hwnd) {
    wchar_t text[1024] = L"";
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

Text ControlText(HWND control) {
    // GetWindowText does not ask a control of another process, it reads its creation caption.
    wchar_t text[1024] = L"";
    DWORD_PTR copied = 0;
    // The system copies the text of WM_GETTEXT between processes, so a buffer of this process
    // works. The time limit keeps a program that hangs from hanging the test.
    if (!SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kWaitMs,
                             &copied)) {
        // Differs from "", so a control that did not answer is not mistaken for an empty one.
        return L"<no answer>";
    }
    return Text(text, copied);
}

// The block is a run of "NAME=value" strings, each with its terminator, and one more null at the
// end. Old entries of a changed name are left out first, so a name does not appear with two
// values.
std::vector<wchar_t> EnvironmentBlock(const EnvironmentChanges& changes) {
    std::vector<wchar_t> block;
    auto changed = [&](const wchar_t* entry) {
        for (const auto& [name, value] : changes) {
            const Text prefix = name + L"=";
            // Only as much of the entry as the prefix is long gets compared, ignoring case. For
            // PATH the prefix is "PATH=": "Path=C:\x" is cut to "Path=" and matches, while
            // "PATHEXT=.EXE" is cut to "PATHE" and does not.
            if (CompareStringOrdinal(entry, static_cast<int>(std::min(wcslen(entry), prefix.size())), prefix.c_str(),
                                     -1, TRUE) == CSTR_EQUAL) {
                return true;
            }
        }
        return false;
    };
    wchar_t* current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry; entry += wcslen(entry) + 1) {
        if (!changed(entry)) block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(current);
    for (const auto& [name, value] : changes) {
        const Text entry = name + L"=" + value;
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    block.push_back(L'\0');
    return block;
}

InstallerProcess::InstallerProcess(const Text& exe, const Text& workingFolder, const EnvironmentChanges& environment) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Quoted because the folder may hold spaces, and kept in a variable because CreateProcessW may
    // write into the command line it is given.
    Text commandLine = L"\"" + exe + L"\"";
    std::vector<wchar_t> block;
    // Without changes the block stays empty and null is passed below, which lets the program
    // inherit this process's environment.
    if (!environment.empty()) block = EnvironmentBlock(environment);
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.empty() ? nullptr : block.data(), workingFolder.c_str(), &startup, &info)) {
        // process_ stays null, so started() is false and no watcher runs; the destructor then has
        // nothing to end.
        startError_ = GetLastError();
        return;
    }
    process_ = info.hProcess;
    CloseHandle(info.hThread);
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;  // the program has one thread, and it is the GUI's
    // Started last, because the thread reads the process handle and id set above.
    watcher_ = std::thread([this] { Watch(); });
}

InstallerProcess::~InstallerProcess() {
    stopWatching_ = true;
    // Joined before the handle is closed, since Watch waits on it. Destroying a thread that is
    // still joinable would also end the whole test program.
    if (watcher_.joinable()) watcher_.join();
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        // TerminateProcess returns before the process is gone, and until then its exe is in use
        // and its folder cannot be removed.
        WaitForSingleObject(process_, kWaitMs);
    }
    CloseHandle(process_);
}

void InstallerProcess::Watch() {
    // Polled often enough to see a window that is shown only for a moment.
    while (!stopWatching_) {
        for (HWND hwnd : WindowsOf(processId_)) {
            if (!IsWindowVisible(hwnd)) continue;
            std::lock_guard lock(seenLock_);
            if (std::none_of(seen_.begin(), seen_.end(), [hwnd](const SeenWindow& s) { return s.hwnd == hwnd; })) {
                // Class and title are those of the moment the window was first seen visible; a
                // later change of title is not recorded.
                seen_.push_back({hwnd, ClassOf(hwnd), TitleOf(hwnd)});
            }
        }
        // Serves as the 2 ms pause between polls too, and ends the thread as soon as the program
        // exits.
        if (WaitForSingleObject(process_, 2) == WAIT_OBJECT_0) break;
    }
}

std::vector<SeenWindow> InstallerProcess::EverVisible() const {
    std::lock_guard lock(seenLock_);
    // A copy made under the lock, so a test can walk through it while the watcher goes on adding
    // windows.
    return seen_;
}

std::vector<HWND> InstallerProcess::Windows() const { return WindowsOf(processId_); }

HWND InstallerProcess::VisibleWindow(const Text& title, const Text& className) const {
    for (HWND hwnd : Windows()) {
        if (IsWindowVisible(hwnd) && TitleOf(hwnd) == title && (className.empty() || ClassOf(hwnd) == className)) {
            return hwnd;
        }
    }
    return nullptr;
}

HWND InstallerProcess::WaitForWindow(const Text& title, const Text& className, DWORD timeoutMs) const {
    HWND found = nullptr;
    // Each poll stores its result, so after a timeout found holds the null of the last try and
    // WaitUntil's own answer is not needed.
    WaitUntil([&] { return (found = VisibleWindow(title, className)) != nullptr; }, timeoutMs);
    return found;
}

int InstallerProcess::CountVisible(const Text& title) const {
    const auto windows = Windows();
    return static_cast<int>(
        std::count_if(windows.begin(), windows.end(), [&](HWND h) { return IsWindowVisible(h) && TitleOf(h) == title; }));
}

HWND InstallerProcess::WaitForMessageBox(DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND hwnd : Windows()) {
                // #32770 is the system's class for dialogs in general, so another visible dialog
                // of the program would match as well.
                if (IsWindowVisible(hwnd) && ClassOf(hwnd) == L"#32770") return (found = hwnd) != nullptr;
            }
            return false;
        },
        timeoutMs);
    return found;
}

HWND InstallerProcess::ActiveWindow() const { return GuiInfo(threadId_).hwndActive; }
HWND InstallerProcess::FocusedWindow() const { return GuiInfo(threadId_).hwndFocus; }

std::optional<DWORD> InstallerProcess::WaitForExit(DWORD timeoutMs) {
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    // Asked after the process has ended, so a code of 259 (STILL_ACTIVE) is a real exit code here.
    GetExitCodeProcess(process_, &code);
    return code;
}

std::vector<HWND> Children(HWND parent, const Text& className) {
    std::vector<HWND> all, matching;
    // Goes through all descendants, not just direct children, so controls inside nested panels are
    // found too.
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
    for (HWND child : all) {
        if (CompareStringOrdinal(ClassOf(child).c_str(), -1, className.c_str(), -1, TRUE) == CSTR_EQUAL) {
            matching.push_back(child);
        }
    }
    return matching;
}

HWND FindChild(HWND parent, const Text& className, const Text& caption) {
    for (HWND child : Children(parent, className)) {
        if (TitleOf(child) == caption) return child;
    }
    return nullptr;
}

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view;
    view.title = TitleOf(box);
    for (HWND child : Children(box, L"Static")) {
        // The icon is a Static as well, told apart by its style. Of the other Statics the one with
        // the longest text is taken as the message.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            if (IsWindowVisible(child)) view.iconControl = child;
        } else if (const Text text = ControlText(child); text.size() > view.text.size()) {
            view.text = text;
        }
    }
    for (HWND child : Children(box, L"Button")) {
        if (!IsWindowVisible(child)) continue;
        // Ids and captions are added together, so the same index in both lists means the same
        // button.
        view.buttonIds.push_back(GetDlgCtrlID(child));
        view.buttonCaptions.push_back(ControlText(child));
    }
    return view;
}

// Draws each standard icon at the control's size on its background colour and picks the one with
// the smallest mean difference from the screen.
Text ShownStandardIcon(HWND iconControl) {
    const Capture shown = CapturePainted(iconControl);
    if (shown.width <= 0) return L"";
    const int width = shown.width, height = shown.height;
    // The top left pixel stands for the background, which holds while the icon leaves that corner
    // transparent.
    const COLORREF background = shown.at(0, 0);

    struct Candidate {
        const wchar_t* name;
        LPCWSTR id;
    } candidates[] = {{L"information", IDI_INFORMATION},
                      {L"warning", IDI_WARNING},
                      {L"error", IDI_ERROR},
                      {L"question", IDI_QUESTION}};
    Text best;
    double bestDifference = 1e9;
    HDC screen = GetDC(nullptr);
    for (const Candidate& candidate : candidates) {
        BITMAPINFO info{};
        // The negative height makes row 0 the top one, and 32 bits a pixel leave no padding
        // between rows, so one index serves both pictures.
        info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, width, height};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, candidate.id), width, height, 0, nullptr, DI_NORMAL);
        // GDI may still hold drawing calls in a batch, and the bits are read directly next.
        GdiFlush();
        const auto* drawn = static_cast<const std::uint32_t*>(bits);
        double difference = 0;
        for (int i = 0; i < width * height; ++i) {
            const std::uint32_t a = drawn[i], b = shown.pixels[i];
            // Shifts 0, 8 and 16 cover the three colour channels; the top byte is no colour and is
            // left out.
            for (int shift = 0; shift < 24; shift += 8) {
                difference += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
            }
        }
        difference /= width * height * 3.0;
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        if (difference < bestDifference) {
            bestDifference = difference;
            best = candidate.name;
        }
    }
    ReleaseDC(nullptr, screen);
    // For a 32 by 32 icon the sum is divided by 3072: a total of 15360 gives 5 and is accepted,
    // 30720 gives 10 and is not.
    return bestDifference < 10 ? best : L"";  // mean difference per channel, out of 255
}

void ClickWithMouse(HWND hwnd) {
    RECT rect;
    if (!GetWindowRect(hwnd, &rect)) {
        ADD_FAILURE() << "nothing to click on";
        return;
    }
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT move{};
    move.type = INPUT_MOUSE;
    // Absolute positions run over 65536 steps across the primary screen, and half the width is
    // added to round. On 1920 pixels x = 500 gives 17067, which maps back to 500; cut off without
    // rounding, 17066 would land on 499.
    move.mi.dx = (x * 65536 + width / 2) / width;
    move.mi.dy = (y * 65536 + height / 2) / height;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
    // A hand rests on the spot before pressing; under Wine the pointer's arrival in a window
    // is handled asynchronously and can otherwise undo what the click did.
    Sleep(150);
    INPUT press[2]{};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, so no other input can come between them.
    SendInput(2, press, sizeof(INPUT));
}

Text DescribeWindow(HWND hwnd) {
    if (!hwnd) return L"none";
    wchar_t handle[32];
    swprintf(handle, 32, L"%p", static_cast<void*>(hwnd));
    return L"\"" + TitleOf(hwnd) + L"\" (" + ClassOf(hwnd) + L", " + handle + L")";
}

Text ClickToFocus(const InstallerProcess& installer, HWND control) {
    // A click lands as the player's would only on a window that is enabled, active and
    // drawn: under Wine activation arrives from the X server in its own time.
    const HWND window = GetAncestor(control, GA_ROOT);
    const bool ready = WaitUntil([&] { return IsWindowEnabled(window) && installer.ActiveWindow() == window; });
    // Evaluated where it is called, so the message tells the state at the time of the failure and
    // not before the wait.
    const auto state = [&] {
        return L"focus " + DescribeWindow(installer.FocusedWindow()) + L", active " +
               DescribeWindow(installer.ActiveWindow()) + L", foreground " + DescribeWindow(GetForegroundWindow()) +
               L", enabled " + std::to_wstring(IsWindowEnabled(window)) + L", control " + DescribeWindow(control);
    };
    if (!ready) return L"the window was not ready for a click: " + state();
    // The picture itself is dropped; the call is there for the window to be drawn before the
    // click.
    CapturePainted(window);
    ClickWithMouse(control);
    if (WaitUntil([&] { return installer.FocusedWindow() == control; })) return {};
    return L"after the click: " + state();
}

bool InputTaken(const InstallerProcess& installer, HWND unfocused) {
    // Input reaches the program in the order it was given, so once a click given now has
    // put the focus in a control that did not have it, every click before it was handled.
    if (!unfocused || installer.FocusedWindow() == unfocused) return false;
    // The control was just seen without the focus, so gaining it shows that this click was
    // handled. Had it held the focus already, the wait would succeed at once and prove nothing.
    ClickWithMouse(unfocused);
    return WaitUntil([&] { return installer.FocusedWindow() == unfocused; });
}

bool PostedTaken(const InstallerProcess& installer) {
    // Posted messages are handled in the order they were posted: once a Tab posted now has
    // moved the focus, every message posted before it has been handled.
    const HWND before = installer.FocusedWindow();
    if (!before) return false;
    PostKey(before, VK_TAB);
    return WaitUntil([&] {
        const HWND now = installer.FocusedWindow();
        // A null focus is no proof that the Tab was handled, so the wait goes on. The window needs
        // a second control that Tab can reach, or the focus never differs.
        return now && now != before;
    });
}

bool HandlerDone(HWND window) {
    // A sent message is handled only where the program next waits for messages: after the
    // handler that runs now has returned, or inside a box or loop that it opened.
    DWORD_PTR result = 0;
    // WM_NULL has no effect of its own. Sent messages overtake posted ones, so this says nothing
    // about posted keys or clicks; PostedTaken is for those.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result) != 0;
}

// A point on the screen, so it is off the program's windows while none of them covers the top left
// corner.
void ParkMouse() { SetCursorPos(5, 5); }

// Posted, so the call returns even when the button's handler opens a modal box; sending it would
// block the test until that box closes.
void PressButton(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void PostKey(HWND target, UINT vk) {
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // The low word is the repeat count and the scan code starts at bit 16. Tab, scan code 0x0F,
    // gives 0x000F0001 going down; key up also sets bits 30 and 31, giving 0xC00F0001.
    PostMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
}

void TypeText(HWND target, const Text& text) {
    // Goes by UTF-16 unit, so a character beyond the basic plane arrives as two messages, one per
    // surrogate.
    for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

void TypeWithKeyboard(const Text& text) {
    for (wchar_t c : text) {
        INPUT stroke[2]{};
        stroke[0].type = stroke[1].type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the scan code field carries the character, and the virtual key
        // has to stay 0, as the initialiser leaves it.
        stroke[0].ki.wScan = stroke[1].ki.wScan = c;
        stroke[0].ki.dwFlags = KEYEVENTF_UNICODE;
        stroke[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, stroke, sizeof(INPUT));
    }
}

// The default window procedure turns SC_CLOSE into WM_CLOSE, so this also passes through the
// program's handling of WM_SYSCOMMAND, which PostClose skips.
void PressCloseBox(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PostClose(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

BrowserLog::BrowserLog() : path_(WinePath(Environment(L"TOVELA_BROWSER_LOG"))) {}

std::vector<std::string> BrowserLog::Lines() const {
    std::vector<std::string> lines;
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;  // nothing opened yet
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    size_t start = 0;
    // A line counts once its newline is there: "a\nb" gives just "a", so an entry that is still
    // being written is not returned in part.
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
}

Text RunLanguage() { return Environment(L"LANG"); }

void SaveScreenshot(HWND window, const Text& baseName) {
    Text name = baseName;
    // rfind with position 0 tests the start of the string. "zh_CN.UTF-8" leaves the name alone,
    // while "en_US.UTF-8" turns "install_done" into "install_done.en_US".
    if (const Text language = RunLanguage(); language.rfind(L"zh_CN", 0) != 0) {
        name += L"." + language.substr(0, language.find(L'.'));
    }
    const Text path = ScreenshotFolder() + L"\\" + name + L".png";
    EXPECT_TRUE(SavePng(CapturePainted(window), path)) << "cannot write " << ToUtf8(path);
}
