// Times one extraction, or one inflate-only pass, of an archive, and reports the
// process's peak memory beyond its idle footprint. Used by tools/bench.sh.
//   extract_bench extract ARCHIVE TARGET
//   extract_bench inflate ARCHIVE
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>

#include "payload/archive_walk.h"
#include "payload/win32_file_system.h"

namespace {
class CountingSink final : public ProgressSink {
public:
    int events = 0;
    int last = -1;
    bool Report(std::int32_t percent) override {
        ++events;
        last = percent;
        return false;
    }
};

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: extract_bench extract ARCHIVE TARGET | inflate ARCHIVE\n");
        return 2;
    }
    const bool extract = std::wcscmp(argv[1], L"extract") == 0;
    if (extract && argc < 4) return 2;
    Win32FileSystem fs;
    const PROCESS_MEMORY_COUNTERS idle = Memory();

    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    long long outcome = 0;
    CountingSink sink;
    if (extract) {
        outcome = RunExtraction(fs, sink, argv[2], argv[3]);
    } else {
        const auto source = fs.OpenArchive(argv[2]);
        outcome = source ? InflateAll(*source) : -1;
    }
    QueryPerformanceCounter(&end);

    const PROCESS_MEMORY_COUNTERS peak = Memory();
    std::printf("seconds %.3f\n", Seconds(start, end));
    std::printf("result %lld\n", outcome);
    if (extract) std::printf("events %d last %d\n", sink.events, sink.last);
    std::printf("idle_working_set_kib %lu\n", static_cast<unsigned long>(idle.WorkingSetSize / 1024));
    std::printf("peak_working_set_delta_kib %ld\n",
                static_cast<long>((peak.PeakWorkingSetSize - idle.WorkingSetSize) / 1024));
    std::printf("peak_pagefile_delta_kib %ld\n",
                static_cast<long>((static_cast<long long>(peak.PeakPagefileUsage) - static_cast<long long>(idle.PagefileUsage)) / 1024));
    return 0;
}
