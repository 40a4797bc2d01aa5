// The tests' loader, in place of windows_loader.cpp: Windows' own calls until a test
// gives others.
#include <deque>

#include "platform/loader_calls.h"
#include "platform/test_hooks.h"

namespace {
// Each set given keeps an address of its own, so the platform sees every change.
std::deque<LoaderCalls> g_given;
const LoaderCalls* g_current = nullptr;
}  // namespace

const LoaderCalls& CurrentLoader() noexcept { return g_current ? *g_current : WindowsLoaderCalls(); }

void UseLoaderForTests(const LoaderCalls* loader) noexcept {
    if (!loader) {
        g_current = nullptr;
        return;
    }
    try {
        g_given.push_back(*loader);
        g_current = &g_given.back();
    } catch (...) {
        g_current = nullptr;  // no room for one more: Windows' own
    }
}
