#include "platform/check.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

void CheckFailed(const char* file, int line, const char* condition) noexcept {
    char where[512];
    std::snprintf(where, sizeof where, "check failed at %s:%d: %s", file, line, condition);
    std::fprintf(stderr, "%s\n", where);
    std::fflush(stderr);
#ifdef _WIN32
    // A GUI program has no console: a debugger or DebugView shows it.
    OutputDebugStringA(where);
#endif
    std::abort();
}
