#include <windows.h>

#include "platform/framework.h"

MessageBoxResult ShowMessageBox(const Text& text, unsigned flags, const Text& title) {
    if (!(flags & MB_SYSTEMMODAL)) flags |= MB_TASKMODAL;
    switch (MessageBoxW(nullptr, text.c_str(), title.c_str(), flags)) {
        case IDCANCEL: return MessageBoxResult::Cancel;
        case IDABORT: return MessageBoxResult::Abort;
        case IDRETRY: return MessageBoxResult::Retry;
        case IDIGNORE: return MessageBoxResult::Ignore;
        case IDYES: return MessageBoxResult::Yes;
        case IDNO: return MessageBoxResult::No;
        default: return MessageBoxResult::Ok;
    }
}
