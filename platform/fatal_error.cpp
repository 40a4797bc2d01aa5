#include <windows.h>

#include "platform/framework.h"

[[noreturn]] void FatalRuntimeError(const Text& cause) {
    const Text text = L"运行时出错!\r\n" + cause;
    MessageBoxW(nullptr, text.c_str(), L"错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    // The exit routine does not run: the program's state can no longer be trusted.
    ExitProcess(static_cast<UINT>(-1));
}
