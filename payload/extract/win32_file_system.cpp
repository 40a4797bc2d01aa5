#include "payload/extract/win32_file_system.h"

#include <windows.h>

#include <mutex>

#include "payload/extract/paths.h"
#include "platform/handles.h"

namespace {
// Security software's refusals; winerror.h of the toolchain lacks their names.
constexpr unsigned long kErrorVirusInfected = 225;
constexpr unsigned long kErrorVirusDeleted = 226;
}  // namespace

DiskError DiskErrorFromCode(unsigned long code) noexcept {
    switch (code) {
        case kErrorVirusInfected:
        case kErrorVirusDeleted: return DiskError::Blocked;
        case ERROR_SUCCESS: return DiskError::None;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return DiskError::PathNotFound;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return DiskError::AlreadyExists;
        case ERROR_FILENAME_EXCED_RANGE: return DiskError::NameTooLong;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return DiskError::InUse;
        case ERROR_ACCESS_DENIED:
        case ERROR_NETWORK_ACCESS_DENIED: return DiskError::AccessDenied;
        case ERROR_WRITE_PROTECT: return DiskError::WriteProtected;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return DiskError::DiskFull;
        default: return DiskError::Other;
    }
}

DiskError LastDiskError() noexcept {
    const DWORD code = GetLastError();
    // A call that failed without saying why still failed.
    return code == ERROR_SUCCESS ? DiskError::Other : DiskErrorFromCode(code);
}

namespace {
FILETIME ToFileTime(FileTime t) {
    FILETIME ft;
    ft.dwLowDateTime = LowHalf(t);
    ft.dwHighDateTime = HighHalf(t);
    return ft;
}

// The archive held by another program (a download or an archive tool still writing it, a
// scanner's exclusive look) is its own cause, kept apart from a game file in use and from
// damage: the archive may well be whole.
void NoteIfHeld(Win32FileSystem& owner) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) owner.NoteError(DiskError::ArchiveHeld);
}

class Win32OutputFile final : public OutputFile {
public:
    Win32OutputFile(UniqueFile file, Win32FileSystem& owner) : file_(std::move(file)), owner_(owner) {}

    bool Write(const void* data, std::size_t size) override {
        DWORD written = 0;
        if (WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size) return true;
        // A short write without an error code is a full disk.
        owner_.NoteError(GetLastError() ? LastDiskError() : DiskError::DiskFull);
        return false;
    }
    bool IsDiskFile() override { return GetFileType(file_.get()) == FILE_TYPE_DISK; }
    bool SetTimes(const FileTimes& times) override {
        FILETIME creation{}, access{}, write{};
        if (times.creation) creation = ToFileTime(*times.creation);
        if (times.lastAccess) access = ToFileTime(*times.lastAccess);
        if (times.lastWrite) write = ToFileTime(*times.lastWrite);
        return SetFileTime(file_.get(), times.creation ? &creation : nullptr, times.lastAccess ? &access : nullptr,
                           times.lastWrite ? &write : nullptr) != 0;
    }
    bool ClearAttributes() override {
        FILE_BASIC_INFO basic{};  // times of 0 are left as they are
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        return SetFileInformationByHandle(file_.get(), FileBasicInfo, &basic, sizeof basic) != 0;
    }

private:
    UniqueFile file_;
    Win32FileSystem& owner_;
};

class Win32ArchiveSource final : public ArchiveSource {
public:
    Win32ArchiveSource(UniqueFile file, std::uint64_t size, Win32FileSystem& owner)
        : file_(std::move(file)), size_(size), owner_(owner) {}

    std::uint64_t Size() const override { return size_; }
    // Under Wine a read at an OVERLAPPED offset costs several times a plain one, and
    // nearly every read follows the one before; so seek only when it does not.
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        std::lock_guard lock(mutex_);
        if (offset != position_) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(offset);
            if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) {
                position_ = kUnknown;
                return -1;
            }
            position_ = offset;
        }
        DWORD got = 0;
        if (!ReadFile(file_.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) {
            position_ = kUnknown;
            if (GetLastError() == ERROR_HANDLE_EOF) return 0;
            NoteIfHeld(owner_);
            return -1;
        }
        position_ += got;
        return static_cast<std::ptrdiff_t>(got);
    }

private:
    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    UniqueFile file_;
    std::uint64_t size_;
    Win32FileSystem& owner_;
    std::mutex mutex_;  // the walk's thread and its decoding thread both read
    std::uint64_t position_ = 0;
};
}  // namespace

bool Win32FileSystem::Exists(const Text& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // As on Windows, "file\" names nothing (Wine would find the file).
    const bool folderOnly = !path.empty() && (path.back() == L'\\' || path.back() == L'/');
    return !folderOnly || (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Win32FileSystem::NoteError(DiskError error) {
    DiskError none = DiskError::None;
    firstError_.compare_exchange_strong(none, error);
}

bool Win32FileSystem::CreateFolder(const Text& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return true;
    NoteError(LastDiskError());
    return false;
}

bool Win32FileSystem::SetAttributes(const Text& path, std::uint32_t attributes) {
    return SetFileAttributesW(path.c_str(), attributes) != 0;
}

std::unique_ptr<OutputFile> Win32FileSystem::CreateOutput(const Text& path, std::uint32_t attributes) {
    // CREATE_ALWAYS truncates even a file it has just made, and under Wine on ext4 a
    // truncated file is flushed to disk when it is closed; so a new file is made with
    // CREATE_NEW, and only an existing one is replaced with CREATE_ALWAYS.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    if (!file && GetLastError() == ERROR_FILE_EXISTS)
        file.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
    if (!file) {
        NoteError(LastDiskError());
        return nullptr;
    }
    return std::make_unique<Win32OutputFile>(std::move(file), *this);
}

bool Win32FileSystem::FullPath(const Text& path, Text& full) {
    full.clear();
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return false;
    full.resize(length);
    return true;
}

std::unique_ptr<ArchiveSource> Win32FileSystem::OpenArchive(const Text& path) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        NoteIfHeld(*this);
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return nullptr;
    return std::make_unique<Win32ArchiveSource>(std::move(file), static_cast<std::uint64_t>(size.QuadPart), *this);
}
