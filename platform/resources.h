#pragma once
#include <span>

// An RCDATA resource of the running program, mapped for its lifetime; empty when missing.
[[nodiscard]] std::span<const unsigned char> ResourceBytes(int resourceId) noexcept;
