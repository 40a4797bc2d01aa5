/*
 * Answers from the install record whether files and folders on disk are still as earlier installs
 * left them. Both questions go through Record(), which loads the record on first use, and then
 * compare the disk with its entries. When in doubt the answer is no.
 */
#include "payload/install/prior_install.h"

#include <vector>

#include "payload/extract/paths.h"
#include "payload/extract/reserved_names.h"

namespace {
bool AsRecorded(const FileState& state, const RecordedFile& made) {
    return state.size == made.size && state.lastWrite == made.lastWrite;
}
}  // namespace

const InstallRecord* PriorInstall::Record() {
    // The other states are final: a record found absent, newer or unreadable to this build is not
    // looked for again.
    if (state_ == State::NotRead || state_ == State::ReadFailed) {
        const Text recordPath = RecordPath(fullFolder_);
        if (!disk_.IsFile(recordPath)) {
            state_ = State::Absent;
        } else if (const auto bytes = disk_.ReadWhole(recordPath)) {
            RecordReading reading = ReadRecord(*bytes);
            record_ = std::move(reading.record);
            state_ = record_                                  ? State::Read
                     : reading.format == FileFormat::Newer ? State::Newer
                                                           : State::NotThisBuilds;
        } else {
            state_ = State::ReadFailed;
        }
    }
    return record_ ? &*record_ : nullptr;
}

bool PriorInstall::AsAnInstallLeftIt(const Text& full, const Text& relative) {
    // Record() has to run first, as it is what fills record_.
    const RecordedFile* made = Record() ? record_->FindFile(relative) : nullptr;
    if (!made) return false;
    // Asked of the disk on each call, so a change made since the record was read is noticed.
    const auto state = disk_.StateOf(full);
    return state && AsRecorded(*state, *made);
}

bool PriorInstall::MayReplaceWhole(const Text& full) {
    if (!Record()) return false;
    const Text relative = RelativeToGame(fullFolder_, full);
    return !relative.empty() && relative != L"." && record_->HasFolder(relative) &&
           HoldsOnlyWhatInstallsMade(full, relative);
}

// Both paths grow together, one to list the disk and one to look up the record. Only what is on
// disk is checked, so a recorded file that has since been deleted does not matter.
bool PriorInstall::HoldsOnlyWhatInstallsMade(const Text& folder, const Text& relative) {
    const std::vector<ListedEntry> entries = disk_.ListEntries(folder);
    // Nothing listed may also be a folder that could not be read: it goes file by file.
    if (entries.empty()) return false;
    for (const ListedEntry& entry : entries) {
        const Text inside = relative + L"\\" + entry.name;
        if (entry.folder) {
            // One subfolder that fails, even by being empty, refuses the whole tree above it.
            if (!record_->HasFolder(inside) || !HoldsOnlyWhatInstallsMade(folder + L"\\" + entry.name, inside))
                return false;
            continue;
        }
        // A file that replaced a game file has its original kept for this path: file by file.
        const RecordedFile* made = record_->FindFile(inside);
        if (!made || made->kept || !AsRecorded(entry.state, *made)) return false;
    }
    return true;
}
