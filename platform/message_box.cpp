#include <windows.h>

#include "platform/framework.h"
#include "platform/window_state.h"

MessageBoxResult ShowMessageBox(const Text& text, unsigned flags, const Text& title) {
    if (!(flags & MB_SYSTEMMODAL)) flags |= MB_TASKMODAL;
    // A task-modal box disables every window of the thread while it is open, so when it
    // goes nothing is left to take the activation: give it back to the window that had it.
    const ActivationKeeper activation;
    const int answer = MessageBoxW(nullptr, text.c_str(), title.c_str(), flags);
    activation.Restore();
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
