#include "tests/support/unix_side.h"

#include <windows.h>

#include <string>

#include "platform/handles.h"

namespace {
// Whether a new file in the folder is refused with access denied, as the installer's probe finds it.
bool RefusesNewFiles(const Text& folder) {
    const Text probe = folder + L"\\~probe";
    const UniqueFile file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return !file && GetLastError() == ERROR_ACCESS_DENIED;
}

// True when the folder then refuses new files (+i) or takes them again (-i): judged by the
// folder, once chattr has ended, not by its status alone.
bool Chattr(const Text& flag, const Text& folder) {
    const Text unix = UnixPath(folder);
    if (unix.empty()) return false;
    static_cast<void>(RunUnix(L"/usr/bin/chattr", {flag, unix}));
    return RefusesNewFiles(folder) == (flag == L"+i");
}

// A word for the shell, as it is.
Text ShellQuoted(const Text& word) {
    Text quoted = L"'";
    for (const wchar_t c : word) quoted += c == L'\'' ? Text(L"'\\''") : Text(1, c);
    return quoted + L"'";
}

// Waits until `path` names a file, which a program is about to put in the folder `changes`
// watches; false when none came within 30 s. Woken by the folder's own change notices.
bool FileArrives(const Text& path, const UniqueChangeNotification& changes) {
    const ULONGLONG until = GetTickCount64() + 30000;
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until || WaitForSingleObject(changes.get(), static_cast<DWORD>(until - now)) != WAIT_OBJECT_0 ||
            !FindNextChangeNotification(changes.get()))
            return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    return true;
}
}  // namespace

// start's own end does not wait for a Unix program's, nor does its exit code tell how that
// ended: the program runs under a shell that writes its status to a file of its own once it
// has ended, and that file is waited for.
bool RunUnix(const Text& program, const std::vector<Text>& arguments) {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temp) == 0) return false;
    const Text status = Text(temp) + L"tovela-unix-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++) + L".status";
    const Text unixStatus = UnixPath(status);
    if (unixStatus.empty()) return false;
    Text script = ShellQuoted(program);
    for (const Text& argument : arguments) script += L" " + ShellQuoted(argument);
    script += L"; echo $? > " + ShellQuoted(unixStatus + L".part") + L" && mv " + ShellQuoted(unixStatus + L".part") +
              L" " + ShellQuoted(unixStatus);
    Text command = L"cmd.exe /c start /wait /unix /bin/sh -c \"" + script + L"\"";
    // Watched from before the start, so that the status file cannot come unseen.
    const UniqueChangeNotification changes(FindFirstChangeNotificationW(temp, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    if (!changes) return false;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return false;
    const UniqueKernelHandle thread(info.hThread);
    const UniqueKernelHandle process(info.hProcess);
    if (!FileArrives(status, changes)) return false;
    char code[16] = {};
    DWORD got = 0;
    {
        const UniqueFile file(CreateFileW(status.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (file) static_cast<void>(ReadFile(file.get(), code, sizeof code - 1, &got, nullptr));
    }
    DeleteFileW(status.c_str());
    return got > 0 && code[0] == '0' && (code[1] == '\n' || code[1] == '\r' || code[1] == '\0');
}

Text UnixPath(const Text& windowsPath) {
    using ToUnix = char* (*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return L"";
    char* unix = toUnix(windowsPath.c_str());
    if (!unix) return L"";
    const Text path = FromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

RefusingFolder::RefusingFolder(const Text& folder) : folder_(folder), refusing_(Chattr(L"+i", folder)) {}

// Lifted whether or not the flag was seen to take: a folder left immutable could not be
// removed by the test's clean-up, nor by the session's.
void RefusingFolder::Lift() {
    if (!lifted_) lifted_ = Chattr(L"-i", folder_);
    refusing_ = !lifted_;
}
