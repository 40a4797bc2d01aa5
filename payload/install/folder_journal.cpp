#include "payload/install/folder_journal.h"

#include <algorithm>
#include <optional>

#include "payload/extract/paths.h"
#include "payload/install/journal.h"

bool FolderJournal::Announce(const Text& full) {
    if (!file_.IsOpen()) return false;
    std::string lines;
    times_.Note(ParentFolder(full), lines);
    lines += journal_line::FolderAboutToBeMade(full);
    if (!file_.Append(lines)) return false;
    times_.Made(full);
    return true;
}

bool FolderJournal::FolderAboutToBeCreated(const Text& full) {
    if (!Announce(full)) return false;
    madeForThePatch_.push_back(full);
    return true;
}

void FolderJournal::FolderNotCreated(const Text& full) {
    times_.NotMade(full);
    const Text key = PathKey(full);
    const auto made = std::find_if(madeForThePatch_.rbegin(), madeForThePatch_.rend(),
                                   [&](const Text& folder) { return PathKey(folder) == key; });
    if (made != madeForThePatch_.rend()) madeForThePatch_.erase(std::next(made).base());
    // Were this line lost, the undo would only try to remove a folder that is not there.
    if (file_.IsOpen()) static_cast<void>(file_.Append(journal_line::FolderNotMade(full)));
}

bool FolderJournal::StagingFolderAboutToBeMadeIn(const Text& folder) {
    if (!file_.IsOpen()) return false;
    // Its time before the staging folder changes it; the undo sets it back.
    std::string lines;
    times_.Note(folder, lines);
    lines += journal_line::StagingElsewhere(folder);
    if (stagingElsewhere_.empty() ? !RaiseVersion(lines) : !file_.Append(lines)) return false;
    stagingElsewhere_.push_back(folder);
    return true;
}

bool FolderJournal::RaiseVersion(const std::string& lines) {
    const Text path = JournalPath(gameFolder_);
    const std::optional<std::string> bytes = disk_.ReadWhole(path);
    const std::string header = journal_line::Header();
    if (!bytes || !bytes->starts_with(header) || !ReadJournal(*bytes).folders.empty()) return false;
    // Killed before the new bytes are on the disk, the journal reads as no plan, which
    // leaves nothing behind but the game folder's time: what a kill before the first
    // line leaves too.
    file_.Close();
    return file_.Open(gameFolder_) &&
           file_.Append(journal_line::Header(true) + bytes->substr(header.size()) + lines);
}

// A folder already there only adds to `lines`, which the caller must append; a new one is
// journalled at once, and stays out of madeForThePatch_.
bool FolderJournal::MakeOwnFolder(const Text& full, FileSystem& files, std::string& lines) {
    if (disk_.IsFolder(full)) {
        times_.Note(full, lines);
        return true;
    }
    if (!Announce(full)) return false;
    if (files.CreateFolder(full)) return true;
    FolderNotCreated(full);
    return false;
}
