#pragma once
// The install's journal (install/journal_writer.h) and what it has said of folders: their
// times from before the install, and the folders made, in the order made. Staging tells
// it of each folder it makes for real (StagingLog); the transaction writes the rest.
#include <memory>
#include <string>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/install/folder_times.h"
#include "payload/install/journal_writer.h"
#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"

class FolderJournal final : public StagingLog {
public:
    explicit FolderJournal(StagingDisk& disk) : disk_(disk), file_(disk), times_(disk) {}

    // Creates the game folder's journal; false when it cannot be made.
    [[nodiscard]] bool Open(const Text& gameFolder) {
        gameFolder_ = gameFolder;
        return file_.Open(gameFolder);
    }
    [[nodiscard]] bool Append(const std::string& lines) { return file_.Append(lines); }
    void Close() { file_.Close(); }

    // Adds the folder's time line to `lines`, once, before its first change.
    void NoteTime(const Text& folder, std::string& lines) { times_.Note(folder, lines); }
    [[nodiscard]] const std::vector<std::pair<Text, FileTime>>& NotedTimes() const { return times_.Noted(); }
    // The folders made for the patch, in the order made: the record lists them.
    [[nodiscard]] const std::vector<Text>& MadeForThePatch() const { return madeForThePatch_; }
    // A folder the installer needs for itself (for kept originals), made for real through
    // `files` and journaled, but none the record lists; one there already has its time noted.
    [[nodiscard]] bool MakeOwnFolder(const Text& full, FileSystem& files, std::string& lines);

    // The folders on other volumes given staging folders of their own, in the order made.
    [[nodiscard]] const std::vector<Text>& StagingElsewhere() const { return stagingElsewhere_; }

    [[nodiscard]] bool FolderAboutToBeCreated(const Text& full) override;
    void FolderNotCreated(const Text& full) override;
    [[nodiscard]] bool StagingFolderAboutToBeMadeIn(const Text& folder) override;

private:
    // The journal's line for a folder about to be made, after its parent's time.
    [[nodiscard]] bool Announce(const Text& full);

    // The first staging folder elsewhere: the journal written again whole, of the version
    // that knows them, while it holds no folder made for real that a kill could leave behind.
    [[nodiscard]] bool RaiseVersion(const std::string& lines);

    StagingDisk& disk_;
    Text gameFolder_;
    JournalWriter file_;
    FolderTimeNotes times_;
    std::vector<Text> madeForThePatch_;
    std::vector<Text> stagingElsewhere_;
};
