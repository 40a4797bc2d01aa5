#pragma once
// The uninstall as one transaction on the game folder, journaled like the install: every
// file it removes is first moved aside into the staging folder, and every kept original
// put back, by renames on the same volume; only once all of them are done are the files
// moved aside deleted for good. Killed midway, the next run finishes or undoes it; a
// rename that fails (a file in use) undoes it at once. A folder without a record (an older
// build's install, or one by hand) goes the same way, with only the files the caller
// names. The steps are in docs/transaction.md. Made and called only by the folder's owner
// (install/game_folder_work.h).
#include <optional>
#include <set>
#include <vector>

#include "payload/install/install_record.h"
#include "payload/install/prior_install.h"
#include "payload/install/problem.h"
#include "payload/install/staging_disk.h"

class UninstallTransaction {
public:
    // `fullFolder` is the game folder made full; `prior` holds its record, if any.
    UninstallTransaction(Text fullFolder, StagingDisk& disk, PriorInstall& prior);

    // Removes the files in `always` (full paths) whatever the record says of them, and
    // with a record everything else it notes: each file the installs made, while it is
    // still the patch's; the originals they replaced go back; the folders they made go
    // once empty. An original whose place holds a changed file goes beside it, under its
    // name with `originalMark` before the extension. Nothing is changed when it stops
    // (FileInUse or AccessDenied, naming the file), unless the undo could not finish
    // either (NotRestored).
    [[nodiscard]] Problem Run(const std::vector<Text>& always, const Text& originalMark, UninstallKept& kept);

private:
    struct Plan;
    [[nodiscard]] Text FreeNameBeside(const Text& full, const Text& mark, Plan& plan);
    // The folder whose originals folder keeps the original of the file at `relative`.
    [[nodiscard]] Text KeptIn(const Text& relative) const {
        return OriginalsFolderOf(record_, folder_, FromRelative(folder_, relative));
    }
    [[nodiscard]] Plan MakePlan(const std::vector<Text>& always, const Text& originalMark, UninstallKept& kept);

    const Text folder_;  // full
    StagingDisk& disk_;
    PriorInstall& prior_;
    const InstallRecord* record_ = nullptr;
};
