#pragma once
// Small pieces of window state that modal windows (dialogs, message boxes, the folder
// browser) take away for a while and must give back.
#include <windows.h>

#include <utility>
#include <vector>

#include "platform/text.h"

// The whole caption or content of a window.
[[nodiscard]] Text WindowText(HWND hwnd);

// Windows disabled while a modal window is open; Restore gives each its former state.
class DisabledWindows {
public:
    DisabledWindows() = default;
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;
    ~DisabledWindows() { Restore(); }

    void Disable(HWND hwnd);
    [[nodiscard]] bool empty() const noexcept { return saved_.empty(); }
    // In the reverse order, for the windows still alive.
    void Restore() noexcept;

private:
    std::vector<std::pair<HWND, bool>> saved_;  // window, was enabled before
};

// The foreground and active windows as they were when it was made, given back by Restore
// (a modal window that goes while every other window is disabled leaves none active).
class ActivationKeeper {
public:
    ActivationKeeper() noexcept : active_(GetActiveWindow()), foreground_(GetForegroundWindow()) {}
    void Restore() const noexcept;

private:
    HWND active_;
    HWND foreground_;
};
