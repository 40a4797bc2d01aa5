#pragma once
// The whole tree of a folder as a player would notice a change in it: every name, the
// bytes of every file, attributes and last-write times, the folder itself included.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/text.h"

struct SnapshotEntry {
    bool folder = false;
    std::string bytes;
    DWORD attributes = 0;
    std::uint64_t lastWrite = 0;
    bool operator==(const SnapshotEntry&) const = default;
};

// A FILETIME as one number of 100 ns units.
inline std::uint64_t Ticks(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

using FolderSnapshot = std::map<Text, SnapshotEntry>;  // relative path ("" for the folder) -> entry

FolderSnapshot TakeSnapshot(const Text& folder);
// Empty when equal; otherwise one line per difference, for the failure message.
std::string DescribeDifferences(const FolderSnapshot& before, const FolderSnapshot& after);
// How a folder differs now from `before`; "" when not at all.
std::string ChangedSince(const FolderSnapshot& before, const Text& folder);

// Sets a file's or folder's three times to one fixed moment long ago, so that a file
// that was rewritten (rather than left or put back) shows.
void SetOldTimes(const Text& path, std::uint64_t ticks = 130000000000000000ull);
