#pragma once
// A check that stays on in release builds. A call the code's own rules forbid (a step of
// a transaction in the wrong state) stops the program where it fired, saying where,
// instead of going on with an answer that blames the disk or the archive.
#define TOVELA_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : CheckFailed(__FILE__, __LINE__, #condition))

[[noreturn]] void CheckFailed(const char* file, int line, const char* condition) noexcept;
