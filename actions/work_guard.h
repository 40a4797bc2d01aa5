#pragma once
// Keeps an install or uninstall from starting while one runs: the wait inside the install
// keeps the dialog live, so its buttons can be clicked again meanwhile.

[[nodiscard]] bool IsActionRunning();

class ActionGuard {
public:
    ActionGuard();
    ~ActionGuard();
    ActionGuard(const ActionGuard&) = delete;
    ActionGuard& operator=(const ActionGuard&) = delete;
    // False when another action was already running: the caller does nothing then.
    [[nodiscard]] bool acquired() const { return acquired_; }

private:
    bool acquired_;
};
