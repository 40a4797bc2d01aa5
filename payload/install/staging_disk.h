#pragma once
// What the work on a game folder needs of the disk beyond what the walk needs: renames,
// removals, folder times, a journal that reaches the disk before it is relied on, and the
// claim on the folder. Paths come full. What each call is assumed to guarantee is in
// docs/transaction.md ("The disk"). The real one is install/win32_disk.h's; the tests'
// is install/memory_disk.h. Threads: as for the file system the walk writes through, except
// FlushFile and RemoveFile, which may come from several threads at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/extract/file_system.h"

struct FileState {
    std::uint64_t size = 0;
    FileTime lastWrite = 0;
};

// One name directly inside a folder, with what a listing tells of it.
struct ListedEntry {
    Text name;
    bool folder = false;
    FileState state;  // files only
};

// A file opened for reading, as a program's start opens it: its size, or why it did not open.
struct OpenedFile {
    DiskError error = DiskError::None;
    std::uint64_t size = 0;
};

// An append-only file; each Append is on the disk when it returns true.
class JournalFile {
public:
    virtual ~JournalFile() = default;
    [[nodiscard]] virtual bool Append(std::string_view bytes) = 0;
};

// How the retries over a disk pass time (install/retrying_disk.h): the sink through which
// the installer keeps its windows answering meanwhile, as the walk's progress sink does.
class RetryClock {
public:
    virtual ~RetryClock() = default;
    virtual void Wait(std::uint32_t milliseconds) noexcept = 0;
    // Called at every call of the layer, so that a long run of quick calls keeps the
    // windows answering too; cheap in between.
    virtual void Between() noexcept {}
};

// Held while one run works on a game folder; let go when destroyed, or when the process ends.
class HeldClaim {
public:
    virtual ~HeldClaim() = default;
};

class StagingDisk {
public:
    virtual ~StagingDisk() = default;
    // One run at a time per game folder, across every copy of the installer: null when
    // another holds the folder now.
    [[nodiscard]] virtual std::unique_ptr<HeldClaim> ClaimFolder(const Text& folder) = 0;
    // Makes a new file there and lets it go at once: None when the folder takes one.
    [[nodiscard]] virtual DiskError ProbeNewFile(const Text& path) = 0;
    // Fails when `to` exists.
    [[nodiscard]] virtual DiskError Rename(const Text& from, const Text& to) = 0;
    // Clears read-only and the like first; true when nothing of that name is left.
    [[nodiscard]] virtual bool RemoveFile(const Text& path) = 0;
    // The same for many files; true when none of them is left.
    [[nodiscard]] virtual bool RemoveFiles(const std::vector<Text>& paths) {
        bool removed = true;
        for (const Text& path : paths) removed = RemoveFile(path) && removed;
        return removed;
    }
    // Empty folders only; true when nothing of that name is left.
    [[nodiscard]] virtual bool RemoveFolder(const Text& path) = 0;
    [[nodiscard]] virtual bool IsFile(const Text& path) = 0;
    [[nodiscard]] virtual bool IsFolder(const Text& path) = 0;
    // None when `path` names nothing, or a file that could be moved aside now; otherwise
    // what replacing it would meet (in use, a folder of that name, ...).
    [[nodiscard]] virtual DiskError CheckReplaceable(const Text& path) = 0;
    [[nodiscard]] virtual std::optional<FileTime> FolderWriteTime(const Text& path) = 0;
    virtual void SetFolderWriteTime(const Text& path, FileTime time) = 0;
    // The names directly inside a folder, without "." and "..".
    [[nodiscard]] virtual std::vector<Text> List(const Text& folder) = 0;
    // The same with each name's kind and, for files, its state, as StateOf gives it: one
    // reading of the folder rather than a call per name. Empty as List is.
    [[nodiscard]] virtual std::vector<ListedEntry> ListEntries(const Text& folder) {
        std::vector<ListedEntry> entries;
        for (Text& name : List(folder)) {
            const Text path = folder + L"\\" + name;
            ListedEntry entry{std::move(name), IsFolder(path), {}};
            // One that cannot be asked for stays listed, with no state a record could hold.
            if (!entry.folder)
                if (const auto state = StateOf(path)) entry.state = *state;
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    // Creates (or truncates) the journal.
    [[nodiscard]] virtual std::unique_ptr<JournalFile> CreateJournal(const Text& path) = 0;
    [[nodiscard]] virtual std::optional<std::string> ReadWhole(const Text& path) = 0;
    // Puts what was written to the file on the disk itself, out of the system's cache.
    [[nodiscard]] virtual DiskError FlushFile(const Text& path) = 0;
    // The same for many files; None when every one is on the disk, otherwise the first
    // refusal met.
    [[nodiscard]] virtual DiskError FlushFiles(const std::vector<Text>& paths) {
        for (const Text& path : paths)
            if (const DiskError error = FlushFile(path); error != DiskError::None) return error;
        return DiskError::None;
    }
    [[nodiscard]] virtual bool CreateFolder(const Text& path) = 0;
    // A file's size and last-write time; empty when there is no such file.
    [[nodiscard]] virtual std::optional<FileState> StateOf(const Text& path) = 0;
    // The CRC-32 of a file's bytes, read piece by piece; empty when it cannot be read.
    [[nodiscard]] virtual std::optional<std::uint32_t> Crc32Of(const Text& path) = 0;
    // The same for many files, which the disk may read side by side.
    [[nodiscard]] virtual std::vector<std::optional<std::uint32_t>> Crc32OfEach(const std::vector<Text>& paths) {
        std::vector<std::optional<std::uint32_t>> crcs;
        crcs.reserve(paths.size());
        for (const Text& path : paths) crcs.push_back(Crc32Of(path));
        return crcs;
    }
    // Opens the file for reading and reads back its size. Security software that blocks
    // it refuses here, where the file's state alone would still look fine.
    [[nodiscard]] virtual OpenedFile OpenToRead(const Text& path) {
        const auto state = StateOf(path);
        return state ? OpenedFile{DiskError::None, state->size} : OpenedFile{DiskError::PathNotFound, 0};
    }
};
