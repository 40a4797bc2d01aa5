// Stand-in for the game's tovela.exe in the demo game folder.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    std::wstring text = L"这是演示用的 tovela.exe，不是真正的游戏。\r\n\r\n命令行：";
    text += commandLine;
    MessageBoxW(nullptr, text.c_str(), L"Tovela（演示）", MB_OK | MB_ICONINFORMATION);
    return 0;
}
