#pragma once
// A one-off restore that must happen on every way out of a scope: a device context
// released, a selected GDI object or a drawing mode put back, a paint ended.
#include <utility>

template <typename Restore>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Restore restore) noexcept : restore_(std::move(restore)) {}
    ~ScopeExit() { restore_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Restore restore_;
};
