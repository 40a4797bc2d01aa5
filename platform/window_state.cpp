/*
 * Reads a window's text and gives back enabled and activation state saved earlier, passing over
 * windows destroyed in the meantime.
 */
#include "platform/window_state.h"

#include <algorithm>

Text WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // The extra place is for the terminator GetWindowTextW writes; the resize then cuts the text
    // to what was really copied.
    Text text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

void DisabledWindows::Disable(HWND hwnd) {
    saved_.emplace_back(hwnd, IsWindowEnabled(hwnd) != FALSE);
    EnableWindow(hwnd, FALSE);
}

void DisabledWindows::Restore() noexcept {
    // Latest first, so a window disabled twice ends in the state of its first entry: saved as true
    // then false, it gets false, then true.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (IsWindow(it->first)) EnableWindow(it->first, it->second);
    }
    saved_.clear();
}

void ActivationKeeper::Restore() const noexcept {
    if (foreground_ && IsWindow(foreground_)) SetForegroundWindow(foreground_);
    if (active_ && IsWindow(active_) && IsWindowEnabled(active_)) SetActiveWindow(active_);
}
