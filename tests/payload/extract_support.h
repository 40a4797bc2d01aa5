#pragma once
// Running an extraction on the real disk with a recording sink, and reading back what
// it left there.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "tests/payload/recording.h"
#include "tests/support/temp_folder.h"

struct Outcome {
    std::int32_t result = 0;
    std::vector<std::int32_t> events;
};

Outcome ExtractOnDisk(const Text& archive, const Text& target, bool overlap = true,
                      std::optional<std::size_t> cancelAt = {});

DWORD AttributesOf(const Text& path);
struct DiskTimes {
    std::uint64_t access = 0, write = 0;  // Wine keeps no creation time
};
DiskTimes TimesOf(const Text& path);
std::uint64_t NowAsFileTime();
// Names directly inside a folder, sorted, without "." and "..".
std::vector<Text> ListFolder(const Text& folder);
