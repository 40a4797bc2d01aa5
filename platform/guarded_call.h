#pragma once
// Runs code called back by Windows (a window procedure, a hook, an enumeration callback,
// an event handler): an exception must not unwind through Windows' frames, so one that
// reaches here ends the program as a run-time error.
#include <exception>

#include "platform/framework.h"

template <typename Handler>
void InvokeGuarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        FatalRuntimeError(L"事件处理中出现异常：" + FromUtf8(e.what()));
    } catch (...) {
        FatalRuntimeError(L"事件处理中出现未知异常");
    }
}
