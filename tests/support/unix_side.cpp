#include "tests/support/unix_side.h"

#include <windows.h>

#include "platform/handles.h"

namespace {
bool Chattr(const Text& flag, const Text& folder) {
    const Text unix = UnixPath(folder);
    return !unix.empty() && RunUnix(L"/usr/bin/chattr", {flag, unix});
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

void RefusingFolder::Lift() {
    if (refusing_) refusing_ = !Chattr(L"-i", folder_);
}
