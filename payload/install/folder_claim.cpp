#include "payload/install/folder_claim.h"

#include <cwctype>
#include <cwchar>

namespace {
// Local\: one per player session, which is where a second copy of the installer runs.
constexpr wchar_t kNamePrefix[] = L"Local\\tovela-chs-folder-";

Text Hex(unsigned long long value, int digits) {
    wchar_t text[24];
    std::swprintf(text, sizeof text / sizeof text[0], L"%0*llx", digits, value);
    return text;
}

// Kernel object names are limited in length; a long path goes in as a hash (FNV-1a).
Text PathName(const Text& gameFolder) {
    unsigned long long hash = 0xcbf29ce484222325ull;
    for (const wchar_t c : gameFolder) {
        hash = (hash ^ static_cast<unsigned long long>(std::towupper(c))) * 0x100000001b3ull;
    }
    return L"path-" + Hex(hash, 16);
}
}  // namespace

Text FolderClaimName(const Text& gameFolder) {
    // No access is asked for: only the identity is read, and no sharing is denied.
    const UniqueFile folder(CreateFileW(gameFolder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || !GetFileInformationByHandle(folder.get(), &info)) return kNamePrefix + PathName(gameFolder);
    const unsigned long long index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return kNamePrefix + Hex(info.dwVolumeSerialNumber, 8) + L"-" + Hex(index, 16);
}

FolderClaim::FolderClaim(const Text& gameFolder) noexcept {
    try {
        mutex_.reset(CreateMutexW(nullptr, FALSE, FolderClaimName(gameFolder).c_str()));
    } catch (...) {
        return;  // out of memory: not held, so the action stops and changes nothing
    }
    if (!mutex_) return;
    // Abandoned: the installer that held it was killed. Its journal waits to be finished.
    const DWORD waited = WaitForSingleObject(mutex_.get(), 0);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

FolderClaim::~FolderClaim() {
    if (held_) ReleaseMutex(mutex_.get());
}
