#pragma once
// The uninstall as one transaction on the game folder, journaled like the install
// (install/journal.h): every file it removes is first moved aside into the staging
// folder, and every kept original put back, by renames on the same volume; only once all
// of them are done are the files moved aside deleted for good. Killed midway, the next
// run finishes or undoes it (install/recovery.h); a rename that fails (a file in use)
// undoes it at once. Read-only and hidden files move like any other. A folder without a
// record (an older build's install, or one by hand) goes the same way, journaled too,
// with only the files the caller names.
#include <memory>
#include <optional>
#include <vector>

#include "payload/extract/file_system.h"
#include "payload/install/install_record.h"
#include "payload/install/staging_disk.h"

enum class UninstallStatus {
    Done,
    FileInUse,    // nothing was changed; `blocker` names the file
    NotWritable,  // the journal or the staging folder could not be made; nothing was changed
    NotRestored,  // a rename failed and the undo could not finish either: the journal stays
};

struct UninstallOutcome {
    UninstallStatus status = UninstallStatus::Done;
    Text blocker;  // the file that stopped it
    // Recorded files left as they are because they changed since the install (full paths)
    // and, for those among them that had replaced a game file, where its original went.
    std::vector<Text> keptChanged;
    std::vector<Text> originalsBeside;
};

class UninstallTransaction {
public:
    // On the real disk.
    explicit UninstallTransaction(Text gameFolder);
    // On the file system and disk given, which must outlive the transaction.
    UninstallTransaction(Text gameFolder, FileSystem& files, StagingDisk& disk);
    ~UninstallTransaction();
    UninstallTransaction(const UninstallTransaction&) = delete;
    UninstallTransaction& operator=(const UninstallTransaction&) = delete;

    // Reads the folder's install record; false when it has none this build can read, and
    // Run then removes only the files it is given.
    [[nodiscard]] bool LoadRecord();
    // Removes the files in `always` (full paths) whatever the record says of them, and
    // with a record everything else it notes: each file the installs made, while it is
    // still as they left it; the originals they replaced go back; the folders they made
    // go once empty. An original whose place holds a changed file goes beside it, under
    // its name with `originalMark` before the extension.
    [[nodiscard]] UninstallOutcome Run(const std::vector<Text>& always, const Text& originalMark);

private:
    struct Plan;
    [[nodiscard]] bool StillAsInstalled(const Text& full, const RecordedFile& file);
    [[nodiscard]] Text FreeNameBeside(const Text& full, const Text& mark, Plan& plan);
    [[nodiscard]] bool ResolveGame();
    [[nodiscard]] Plan MakePlan(const std::vector<Text>& always, const Text& originalMark, UninstallOutcome& outcome);

    const Text givenFolder_;  // the game folder as given
    std::unique_ptr<FileSystem> ownFiles_;  // the real disk's, unless given
    FileSystem& files_;
    StagingDisk& disk_;
    Text fullFolder_;  // the same made full, once resolved
    std::optional<InstallRecord> record_;
};
