// Stand-in for the translated launcher: starts tovela.exe from its own folder and passes
// its arguments on. The translation team builds the installer with their real one.
#include <windows.h>

#include <string>

namespace {

std::wstring OwnFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

// What follows the program's own name on the command line, as it was given.
std::wstring Arguments() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetDllDirectoryW(L"");
    const std::wstring folder = OwnFolder();
    const std::wstring game = folder + L"\\tovela.exe";
    std::wstring commandLine = L"\"" + game + L"\"";
    if (const std::wstring arguments = Arguments(); !arguments.empty()) commandLine += L" " + arguments;

    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(game.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        const std::wstring text = L"无法启动游戏：没有在汉化版启动器所在的文件夹中找到 tovela.exe，"
                                  L"或者它无法运行。\r\n\r\n请确认汉化补丁安装在《Tovela》的游戏目录中。\r\n\r\n" +
                                  game;
        MessageBoxW(nullptr, text.c_str(), L"《Tovela》汉化版", MB_OK | MB_ICONERROR);
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
