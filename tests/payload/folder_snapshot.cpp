/*
 * Turns a folder tree into a map keyed by relative path, and two such maps into a text of their
 * differences. TakeSnapshot enters the folder itself under "", then Walk adds what lies below it;
 * ChangedSince takes a second snapshot and hands both to DescribeDifferences. SetOldTimes has to
 * run before the first snapshot, or its own change of the times is reported.
 */
#include "tests/payload/folder_snapshot.h"

#include "platform/handles.h"
#include "tests/support/temp_folder.h"

namespace {
// `relative` is empty at the top, so keys never begin with a backslash: "data" first, then
// "data\a.txt". A folder that cannot be listed keeps its own entry but adds nothing below it.
void Walk(const Text& root, const Text& relative, FolderSnapshot& snapshot) {
    const Text folder = relative.empty() ? root : root + L"\\" + relative;
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return;
    do {
        const Text name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const Text path = relative.empty() ? name : relative + L"\\" + name;
        SnapshotEntry item;
        item.folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        item.attributes = entry.dwFileAttributes;
        item.lastWrite = Ticks(entry.ftLastWriteTime);
        if (!item.folder) item.bytes = ReadTestFile(root + L"\\" + path);
        snapshot[path] = item;
        if (item.folder) Walk(root, path, snapshot);
    } while (FindNextFileW(find.get(), &entry));
}
}  // namespace

FolderSnapshot TakeSnapshot(const Text& folder) {
    FolderSnapshot snapshot;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A folder that does not exist gets no "" entry, so a later comparison lists it as gone.
    if (GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) {
        SnapshotEntry& self = snapshot[L""];
        self.folder = true;
        self.attributes = data.dwFileAttributes;
        self.lastWrite = Ticks(data.ftLastWriteTime);
    }
    Walk(folder, L"", snapshot);
    return snapshot;
}

std::string DescribeDifferences(const FolderSnapshot& before, const FolderSnapshot& after) {
    std::string out;
    for (const auto& [path, entry] : before) {
        const auto found = after.find(path);
        const std::string name = path.empty() ? "(the folder itself)" : ToUtf8(path);
        if (found == after.end()) {
            out += "  gone: " + name + "\n";
            continue;
        }
        const SnapshotEntry& now = found->second;
        if (now.bytes != entry.bytes) out += "  bytes differ: " + name + "\n";
        if (now.attributes != entry.attributes)
            out += "  attributes " + std::to_string(entry.attributes) + " -> " + std::to_string(now.attributes) + ": " + name + "\n";
        if (now.lastWrite != entry.lastWrite) out += "  last-write time differs: " + name + "\n";
        if (now.folder != entry.folder) out += "  kind differs: " + name + "\n";
    }
    // The loop above sees only paths of `before`; names that came later need this second pass.
    for (const auto& [path, entry] : after)
        if (!before.count(path)) out += "  new: " + ToUtf8(path) + "\n";
    return out;
}

void SetOldTimes(const Text& path, std::uint64_t ticks) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS, and asking for no more than
    // FILE_WRITE_ATTRIBUTES lets a read-only file through too.
    UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SetFileTime(file.get(), &t, &t, &t);
}

std::string ChangedSince(const FolderSnapshot& before, const Text& folder) {
    return DescribeDifferences(before, TakeSnapshot(folder));
}
