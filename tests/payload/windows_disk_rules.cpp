#include "tests/payload/windows_disk_rules.h"

#include <windows.h>

DiskError FolderRenameRule::Rename(const Text& from, const Text& to) {
    if (real_.IsFolder(from) && HoldsFileInUse(from)) return DiskError::AccessDenied;
    return real_.Rename(from, to);
}

bool FolderRenameRule::HoldsFileInUse(const Text& folder) {
    for (const Text& name : real_.List(folder)) {
        const Text path = folder + L"\\" + name;
        // Opening with delete access and every sharing fails only against a holder that
        // does not share delete: the one Windows minds here.
        if (real_.IsFolder(path) ? HoldsFileInUse(path) : real_.CheckReplaceable(path) == DiskError::InUse) return true;
    }
    return false;
}

void SleepingClock::Wait(std::uint32_t milliseconds) noexcept { Sleep(milliseconds); }
