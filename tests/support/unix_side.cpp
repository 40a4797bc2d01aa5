#include "tests/support/unix_side.h"

#include <windows.h>

#include "platform/handles.h"

namespace {
// Whether a new file in the folder is refused with access denied, as the installer's probe finds it.
bool RefusesNewFiles(const Text& folder) {
    const Text probe = folder + L"\\~probe";
    const UniqueFile file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return !file && GetLastError() == ERROR_ACCESS_DENIED;
}

// True when the folder then refuses new files (+i) or takes them again (-i). Judged by the
// folder, not by start's exit code (Wine 10 gives 4 after chattr succeeded), and waited
// for, as start's end does not always wait for the Unix program's.
bool Chattr(const Text& flag, const Text& folder) {
    const Text unix = UnixPath(folder);
    if (unix.empty()) return false;
    static_cast<void>(RunUnix(L"/usr/bin/chattr", {flag, unix}));
    const bool refusing = flag == L"+i";
    const ULONGLONG until = GetTickCount64() + 30000;
    while (RefusesNewFiles(folder) != refusing) {
        if (GetTickCount64() > until) return false;
        Sleep(10);
    }
    return true;
}
}  // namespace

bool RunUnix(const Text& program, const std::vector<Text>& arguments) {
    Text command = L"cmd.exe /c start /wait /unix " + program;
    // Quoted only where it must be: start takes a quoted word for a title or an option.
    for (const Text& argument : arguments)
        command += argument.find(L' ') == Text::npos ? L" " + argument : L" \"" + argument + L"\"";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return false;
    const UniqueKernelHandle thread(info.hThread);
    const UniqueKernelHandle process(info.hProcess);
    WaitForSingleObject(process.get(), 30000);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode == 0;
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
