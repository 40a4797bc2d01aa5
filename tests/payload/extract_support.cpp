/*
 * Runs one extraction against the real file system with a recording sink, and reads back
 * attributes, times and names from disk. Lookups report no errors: for a path that cannot be read,
 * the times stay 0 and the listing comes back empty, so a caller has to check the extraction
 * result first.
 */
#include "tests/payload/extract_support.h"

#include <algorithm>

#include "payload/extract/win32_file_system.h"
#include "platform/handles.h"
#include "tests/payload/folder_snapshot.h"

Outcome ExtractOnDisk(const Text& archive, const Text& target, bool overlap, std::optional<std::size_t> cancelAt) {
    Win32FileSystem fs;
    RecordingSink sink;
    sink.cancelAt = cancelAt;
    WalkOptions options;
    options.overlapWrites = overlap;
    Outcome outcome;
    outcome.result = static_cast<std::int32_t>(RunExtraction(fs, sink, archive, target, options));
    outcome.events = sink.events;
    return outcome;
}

// A missing path gives INVALID_FILE_ATTRIBUTES, which has all bits set, so a mask test on it finds
// the flag present.
DWORD AttributesOf(const Text& path) { return GetFileAttributesW(path.c_str()); }

DiskTimes TimesOf(const Text& path) {
    DiskTimes times;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        times.access = Ticks(data.ftLastAccessTime);
        times.write = Ticks(data.ftLastWriteTime);
    }
    return times;
}

std::uint64_t NowAsFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

std::vector<Text> ListFolder(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return names;
    do {
        const Text name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find.get(), &entry));
    std::sort(names.begin(), names.end());
    return names;
}
