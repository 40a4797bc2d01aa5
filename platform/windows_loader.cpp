// The program's loader: Windows' own, always. Alone in its object file, so that a test
// program's stand-in (test_loader.cpp), linked before it, takes its place.
#include "platform/loader_calls.h"

const LoaderCalls& CurrentLoader() noexcept { return WindowsLoaderCalls(); }
