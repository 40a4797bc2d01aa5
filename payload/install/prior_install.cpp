#include "payload/install/prior_install.h"

#include <vector>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"

const InstallRecord* PriorInstall::Record() {
    if (state_ == State::NotRead || state_ == State::ReadFailed) {
        const Text recordPath = RecordPath(fullFolder_);
        if (!disk_.IsFile(recordPath)) {
            state_ = State::Absent;
        } else if (const auto bytes = disk_.ReadWhole(recordPath)) {
            RecordReading reading = ReadRecord(*bytes);
            record_ = std::move(reading.record);
            state_ = record_                               ? State::Read
                     : reading.format == FileFormat::Newer ? State::Newer
                                                           : State::NotThisBuilds;
        } else {
            state_ = State::ReadFailed;
        }
    }
    return record_ ? &*record_ : nullptr;
}

bool PriorInstall::IsAsInstalled(const Text& full, const RecordedFile& made, std::optional<std::uint64_t> listedSize) {
    const auto [answer, first] = asInstalled_.try_emplace(PathKey(full), false);
    if (!first) return answer->second;
    // The time is no part of it: a FAT drive after a clock change moves it on a file whose
    // bytes are the patch's, and a player's file can have the size and time of the patch's.
    if (!listedSize) {
        const auto state = disk_.StateOf(full);
        if (state) listedSize = state->size;
    }
    if (!listedSize || *listedSize != made.size) return false;
    const auto crc = disk_.Crc32Of(full);
    answer->second = crc && *crc == made.crc;
    return answer->second;
}

void PriorInstall::NoteRead(const Text& full, const RecordedFile& made, std::uint64_t size,
                            std::optional<std::uint32_t> crc) {
    asInstalled_[PathKey(full)] = size == made.size && crc && *crc == made.crc;
}

bool PriorInstall::AsAnInstallLeftIt(const Text& full, const Text& relative) {
    const RecordedFile* made = Record() ? record_->FindFile(relative) : nullptr;
    return made && IsAsInstalled(full, *made);
}

bool PriorInstall::MayReplaceWhole(const Text& full) {
    if (!Record()) return false;
    const Text relative = RelativeTo(fullFolder_, full);
    return !relative.empty() && relative != L"." && record_->HasFolder(relative) &&
           HoldsOnlyWhatInstallsMade(full, relative);
}

bool PriorInstall::HoldsOnlyWhatInstallsMade(const Text& folder, const Text& relative) {
    const std::vector<ListedEntry> entries = disk_.ListEntries(folder);
    // Nothing listed may also be a folder that could not be read: it goes file by file.
    if (entries.empty()) return false;
    for (const ListedEntry& entry : entries) {
        const Text inside = relative + L"\\" + entry.name;
        const Text path = folder + L"\\" + entry.name;
        if (entry.folder) {
            if (!record_->HasFolder(inside) || !HoldsOnlyWhatInstallsMade(path, inside)) return false;
            continue;
        }
        // A file that replaced a game file has its original kept for this path: file by file.
        const RecordedFile* made = record_->FindFile(inside);
        if (!made || made->kept || !IsAsInstalled(path, *made, entry.state.size)) return false;
    }
    return true;
}
