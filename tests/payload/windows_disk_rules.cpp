/*
 * Puts refusals in front of a real disk and hands everything else on to it. Renames and opens are
 * judged before the real call, so a refused one changes nothing on disk. Program files are known
 * by their first two bytes, read back from the path or, during extraction, seen in the first write
 * by a wrapper around the output, which leaves the error with its owner for FirstError to report.
 */
#include "tests/payload/windows_disk_rules.h"

#include <windows.h>

DiskError FolderRenameRule::Rename(const Text& from, const Text& to) {
    if (real_.IsFolder(from) && HoldsFileInUse(from)) return DiskError::AccessDenied;
    return real_.Rename(from, to);
}

// Searches depth first and stops at the first file in use. Other errors from CheckReplaceable do
// not count, and an empty folder holds nothing.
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

bool BlockedProgramFiles::IsProgramFile(const Text& path) {
    // A file that cannot be read is not taken for a program, so the real disk gets the call and
    // gives its own error.
    const auto bytes = real_.ReadWhole(path);
    return bytes && bytes->starts_with("MZ");
}

DiskError BlockedProgramFiles::Rename(const Text& from, const Text& to) {
    // Into place: from the staging folder to a name of the game's.
    const bool intoPlace = from.find(L"~tvc~stage\\") != Text::npos && to.find(L"~tvc~") == Text::npos;
    if (when_ == When::StagedRenamed && intoPlace && IsProgramFile(from)) {
        ++refused;
        return DiskErrorFromCode(code_);
    }
    return real_.Rename(from, to);
}

OpenedFile BlockedProgramFiles::OpenToRead(const Text& path) {
    if (when_ == When::OpenedInPlace && IsProgramFile(path)) {
        ++refused;
        return {DiskErrorFromCode(code_), 0};
    }
    return real_.OpenToRead(path);
}

class RefusedProgramOutput final : public OutputFile {
public:
    RefusedProgramOutput(std::unique_ptr<OutputFile> inner, ProgramFilesRefusedWhenWritten& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    bool Write(const void* data, std::size_t size) override {
        if (first_ && size >= 2 && static_cast<const char*>(data)[0] == 'M' && static_cast<const char*>(data)[1] == 'Z') {
            // Only the first refusal is kept. first_ stays true, so repeating the write is refused
            // again.
            if (owner_.refused_ == DiskError::None) owner_.refused_ = DiskErrorFromCode(owner_.code_);
            return false;
        }
        first_ = false;
        return inner_->Write(data, size);
    }
    bool IsDiskFile() override { return inner_->IsDiskFile(); }
    bool SetTimes(const FileTimes& times) override { return inner_->SetTimes(times); }
    bool ClearAttributes() override { return inner_->ClearAttributes(); }
    void Verified(std::uint32_t crc) override { inner_->Verified(crc); }

private:
    std::unique_ptr<OutputFile> inner_;
    ProgramFilesRefusedWhenWritten& owner_;
    bool first_ = true;
};

std::unique_ptr<OutputFile> ProgramFilesRefusedWhenWritten::CreateOutput(const Text& path, std::uint32_t attributes) {
    auto output = real_.CreateOutput(path, attributes);
    // A failed create is passed on as null; its error is in the real file system's FirstError.
    if (!output) return output;
    return std::make_unique<RefusedProgramOutput>(std::move(output), *this);
}
