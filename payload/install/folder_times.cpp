/*
 * Writes each folder time twice, as a journal line and as a noted pair.
 */
#include "payload/install/folder_times.h"

#include "payload/extract/paths.h"
#include "payload/install/journal.h"

void FolderTimeNotes::Note(const Text& folder, std::string& lines) {
    const Text key = PathKey(folder);
    // The key goes in before the time is read, so an unreadable time is not tried again.
    if (made_.count(key) || !timed_.insert(key).second) return;
    if (const auto time = disk_.FolderWriteTime(folder)) {
        lines += journal_line::FolderTime(folder, *time);
        noted_.emplace_back(folder, *time);
    }
}

void FolderTimeNotes::Made(const Text& folder) { made_.insert(PathKey(folder)); }
void FolderTimeNotes::NotMade(const Text& folder) { made_.erase(PathKey(folder)); }
