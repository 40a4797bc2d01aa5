#include <windows.h>
#include <libdeflate.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "payload/extract/paths.h"
#include "payload/extract/win32_file_system.h"
#include "payload/install/folder_claim.h"
#include "payload/install/long_path.h"
#include "payload/install/retrying_disk.h"
#include "payload/install/win32_disk.h"
#include "platform/handles.h"

namespace {
// Reading a whole file to check it: pieces on the reading thread's own stack, as a
// reinstall reads thousands of small files and a piece from the heap each time would
// cost more than reading them.
constexpr DWORD kReadPiece = 64 * 1024;

// Every append is flushed before it is relied on. That flush waits for whatever else the
// install has written and the system has not yet put on the disk (hundreds of megabytes at
// the commit), so a second thread keeps flushing while the extraction runs and the final
// flush finds little left to wait for.
class Win32Journal final : public JournalFile {
public:
    explicit Win32Journal(UniqueFile file) : file_(std::move(file)), flusher_([this] { FlushWhileOpen(); }) {}
    ~Win32Journal() override {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_one();
        flusher_.join();
    }

    [[nodiscard]] bool Append(std::string_view bytes) override {
        DWORD written = 0;
        return WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size() && FlushFileBuffers(file_.get());
    }

private:
    void FlushWhileOpen() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return closing_; })) {
            lock.unlock();
            FlushFileBuffers(file_.get());
            lock.lock();
        }
    }

    UniqueFile file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false;
    std::thread flusher_;  // last: it starts once everything it uses exists
};

class Win32Claim final : public HeldClaim {
public:
    explicit Win32Claim(const Text& folder) : claim_(folder) {}
    [[nodiscard]] bool held() const { return claim_.held(); }

private:
    FolderClaim claim_;
};

// The serial number of the volume a file or folder lies on, through any link to it.
std::optional<DWORD> VolumeSerial(const Text& path) {
    const UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
    return information.dwVolumeSerialNumber;
}

// Paths come as the system is to see them: the long-path layer wraps this one.
class Win32Disk final : public StagingDisk {
public:
    std::unique_ptr<HeldClaim> ClaimFolder(const Text& folder) override {
        auto claim = std::make_unique<Win32Claim>(folder);
        if (!claim->held()) return nullptr;
        return claim;
    }

    DiskError ProbeNewFile(const Text& path) override {
        const UniqueFile probe(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        return probe ? DiskError::None : LastDiskError();
    }

    DiskError Rename(const Text& from, const Text& to) override {
        // Without MOVEFILE_COPY_ALLOWED: a rename or nothing, never a copy.
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return DiskError::None;
        return LastDiskError();
    }

    // Windows can report a delete done while the name stays: pending deletion while another
    // program holds the file with delete sharing (Windows 7 and 8.1, FAT and exFAT, NTFS
    // before Windows 10 1903), or, under Wine, in a folder made immutable. So what counts is
    // whether the name is gone afterwards, never the answer.
    bool RemoveFile(const Text& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && !Listed(path)) return true;
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        static_cast<void>(DeleteFileW(path.c_str()));
        return !Listed(path);
    }

    bool RemoveFolder(const Text& path) override {
        static_cast<void>(RemoveDirectoryW(path.c_str()));
        return !Listed(path);
    }

    bool Listed(const Text& path) override {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        // A name pending deletion answers access denied, and its folder still lists it.
        WIN32_FIND_DATAW entry;
        const UniqueFind find(
            FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
        return static_cast<bool>(find);
    }

    bool IsLink(const Text& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

    bool OnSameVolume(const Text& folder, const Text& other) override {
        const auto first = VolumeSerial(folder);
        const auto second = VolumeSerial(other);
        return !first || !second || *first == *second;
    }

    bool IsFile(const Text& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool IsFolder(const Text& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    DiskError CheckReplaceable(const Text& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return DiskError::None;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return DiskError::AccessDenied;
        // What the rename aside will need: delete access. Sharing everything, it fails only
        // against a holder that does not share delete (the running game), as the rename
        // would; a reader that does (a preview pane, a sync client) lets it pass. Opening
        // changes nothing.
        UniqueFile file(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
        return file ? DiskError::None : LastDiskError();
    }

    DiskError FlushFile(const Text& path) override {
        // Sharing everything: a scanner reading the file meanwhile is no obstacle.
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return LastDiskError();
        return FlushFileBuffers(file.get()) ? DiskError::None : LastDiskError();
    }

    std::optional<FileTime> FolderWriteTime(const Text& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
        return JoinHalves(data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime);
    }

    void SetFolderWriteTime(const Text& path, FileTime time) override {
        UniqueFile folder(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder) return;
        FILETIME write;
        write.dwLowDateTime = LowHalf(time);
        write.dwHighDateTime = HighHalf(time);
        SetFileTime(folder.get(), nullptr, nullptr, &write);
    }

    std::vector<Text> List(const Text& folder) override {
        std::vector<Text> names;
        for (ListedEntry& entry : ListEntries(folder)) names.push_back(std::move(entry.name));
        return names;
    }

    std::vector<ListedEntry> ListEntries(const Text& folder) override {
        std::vector<ListedEntry> entries;
        WIN32_FIND_DATAW entry;
        // The basic level skips the short names, which nothing here reads.
        UniqueFind find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!find) return entries;
        do {
            const Text name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const FileState state{isFolder ? 0 : JoinHalves(entry.nFileSizeLow, entry.nFileSizeHigh),
                                  isFolder ? 0 : JoinHalves(entry.ftLastWriteTime.dwLowDateTime,
                                                            entry.ftLastWriteTime.dwHighDateTime)};
            const bool link = isFolder && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            entries.push_back({name, isFolder, state, link});
        } while (FindNextFileW(find.get(), &entry));
        return entries;
    }

    std::unique_ptr<JournalFile> CreateJournal(const Text& path) override {
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return nullptr;
        return std::make_unique<Win32Journal>(std::move(file));
    }

    std::optional<std::string> ReadWhole(const Text& path) override {
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        if (!file) return std::nullopt;
        std::string bytes;
        std::vector<char> piece(kPieceSize);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) return std::nullopt;
            if (got == 0) return bytes;
            bytes.append(piece.data(), got);
        }
    }

    bool CreateFolder(const Text& path) override { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

    std::optional<FileState> StateOf(const Text& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::nullopt;
        return FileState{JoinHalves(data.nFileSizeLow, data.nFileSizeHigh),
                         JoinHalves(data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime)};
    }

    std::optional<std::uint32_t> Crc32Of(const Text& path) override {
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) return std::nullopt;
        unsigned char piece[kReadPiece];
        // libdeflate's CRC-32 takes the bytes several times faster than zlib's: a second
        // install reads every file of the folders that go whole (docs/transaction.md).
        std::uint32_t crc = 0;
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), piece, kReadPiece, &got, nullptr)) return std::nullopt;
            crc = libdeflate_crc32(crc, piece, got);
            // A file on a disk gives less than asked only at its end: no call more to find it.
            if (got < kReadPiece) return crc;
        }
    }

    OpenedFile OpenToRead(const Text& path) override {
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return {LastDiskError(), 0};
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.get(), &size)) return {LastDiskError(), 0};
        return {DiskError::None, static_cast<std::uint64_t>(size.QuadPart)};
    }
};
}  // namespace

StagingDisk& Win32StagingDiskWithoutRetries() {
    static Win32Disk disk;
    static LongPathDisk withLongPaths(disk);
    return withLongPaths;
}

std::unique_ptr<StagingDisk> Win32StagingDiskWithRetries(RetryClock& pause) {
    return std::make_unique<RetryingDisk>(Win32StagingDiskWithoutRetries(), pause);
}

std::unique_ptr<FileSystem> NewWin32Files() { return std::make_unique<Win32FileSystem>(); }
