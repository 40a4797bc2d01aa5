#include <windows.h>

#include "platform/framework.h"

MessageBoxResult ShowMessageBox(const Text& text, unsigned flags, const Text& title) {
    if (!(flags & MB_SYSTEMMODAL)) flags |= MB_TASKMODAL;
    // A task-modal box disables every window of the thread while it is open, so when it
    // goes nothing is left to take the activation: give it back to the window that had it.
    const HWND active = GetActiveWindow();
    const HWND foreground = GetForegroundWindow();
    const int answer = MessageBoxW(nullptr, text.c_str(), title.c_str(), flags);
    if (foreground && IsWindow(foreground)) SetForegroundWindow(foreground);
    if (active && IsWindow(active) && IsWindowEnabled(active)) SetActiveWindow(active);
    switch (answer) {
        case IDCANCEL: return MessageBoxResult::Cancel;
        case IDABORT: return MessageBoxResult::Abort;
        case IDRETRY: return MessageBoxResult::Retry;
        case IDIGNORE: return MessageBoxResult::Ignore;
        case IDYES: return MessageBoxResult::Yes;
        case IDNO: return MessageBoxResult::No;
        default: return MessageBoxResult::Ok;
    }
}
