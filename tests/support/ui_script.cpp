/*
 * Runs queued test steps on a thread timer, at most one step per tick, from whichever message loop
 * dispatches the timer. The queue, timer id and running flag are unguarded globals, so all calls
 * belong on one thread.
 */
#include "tests/support/ui_script.h"

#include <windows.h>

#include <deque>

namespace {

std::deque<Step> g_steps;
UINT_PTR g_timer = 0;
bool g_running = false;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_running) return;  // a step that opened a nested loop is still running
    if (g_steps.empty()) {
        KillTimer(nullptr, g_timer);
        g_timer = 0;
        return;
    }
    g_running = true;
    Step step = g_steps.front();
    // A step that returns false stays at the front and holds back those behind it.
    if (step.run()) g_steps.pop_front();
    g_running = false;
}

}  // namespace

void QueueSteps(std::initializer_list<Step> steps, unsigned intervalMs) {
    for (const auto& step : steps) g_steps.push_back(step);
    // While a timer runs, new steps join its queue and intervalMs has no effect.
    if (!g_timer) g_timer = SetTimer(nullptr, 0, intervalMs, Tick);
}

void ClearSteps() {
    g_steps.clear();
    if (g_timer) KillTimer(nullptr, g_timer);
    g_timer = 0;
}

void PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

Text ClassOf(HWND hwnd) {
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return name;
}

bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps to zero.
        if (GetTickCount() - start > timeoutMs) return false;
        PumpPending();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}
