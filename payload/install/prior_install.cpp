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
    // The time is no part of it: a FAT drive after a clock change moves it on a file whose
    // bytes are the patch's, and a player's file can have the size and time of the patch's.
    if (!listedSize) {
        const auto state = disk_.StateOf(full);
        if (state) listedSize = state->size;
    }
    if (!listedSize || *listedSize != made.size) return false;
    const auto [crc, first] = crcs_.try_emplace(PathKey(full));
    if (first) crc->second = disk_.Crc32Of(full);
    return crc->second && *crc->second == made.crc;
}

void PriorInstall::ReadAhead(const std::vector<Text>& paths) {
    std::vector<Text> unread;
    for (const Text& path : paths)
        if (!crcs_.count(PathKey(path))) unread.push_back(path);
    if (unread.empty()) return;
    const std::vector<std::optional<std::uint32_t>> crcs = disk_.Crc32OfEach(unread);
    for (std::size_t i = 0; i < unread.size() && i < crcs.size(); ++i) crcs_[PathKey(unread[i])] = crcs[i];
}

void PriorInstall::NoteRead(const Text& full, std::optional<std::uint32_t> crc) { crcs_[PathKey(full)] = crc; }

bool PriorInstall::AsAnInstallLeftIt(const Text& full, const Text& relative) {
    const RecordedFile* made = Record() ? record_->FindFile(relative) : nullptr;
    return made && IsAsInstalled(full, *made);
}

bool PriorInstall::MayReplaceWhole(const Text& full) {
    if (!Record()) return false;
    const Text relative = RelativeTo(fullFolder_, full);
    std::vector<std::pair<Text, const RecordedFile*>> toRead;
    // Never a folder the player has made a link, or one on another drive through a link
    // above: set aside, what lies on the other drive would go with it.
    if (relative.empty() || relative == L"." || !record_->HasFolder(relative) || disk_.IsLink(full) ||
        !disk_.OnSameVolume(fullFolder_, full) || !HoldsOnlyWhatInstallsMade(full, relative, toRead))
        return false;
    std::vector<Text> paths;
    for (const auto& [path, made] : toRead) paths.push_back(path);
    ReadAhead(paths);
    for (const auto& [path, made] : toRead)
        if (!IsAsInstalled(path, *made, made->size)) return false;
    return true;
}

bool PriorInstall::HoldsOnlyWhatInstallsMade(const Text& folder, const Text& relative,
                                             std::vector<std::pair<Text, const RecordedFile*>>& toRead) {
    const std::vector<ListedEntry> entries = disk_.ListEntries(folder);
    // Nothing listed may also be a folder that could not be read: it goes file by file.
    if (entries.empty()) return false;
    for (const ListedEntry& entry : entries) {
        const Text inside = relative + L"\\" + entry.name;
        const Text path = folder + L"\\" + entry.name;
        if (entry.folder) {
            if (entry.link || !record_->HasFolder(inside) || !HoldsOnlyWhatInstallsMade(path, inside, toRead))
                return false;
            continue;
        }
        // A file that replaced a game file has its original kept for this path: file by file.
        const RecordedFile* made = record_->FindFile(inside);
        if (!made || made->kept || entry.state.size != made->size) return false;
        toRead.emplace_back(path, made);
    }
    return true;
}
