#pragma once
// Finishing what an interrupted install or uninstall (the installer closed by force, the
// power gone) left in the game folder, from its journal: the undo of one whose renames
// were not all done, or the clean-up of one whose renames were; and the files an earlier
// build's uninstall of a folder without a record left when it was killed.
#include "payload/install/journal.h"
#include "payload/install/staging_disk.h"

enum class Recovery {
    NothingToDo,  // no unfinished install or uninstall in the folder
    RolledBack,   // an unfinished one was undone
    Completed,    // one whose renames were done was cleaned up, or an earlier build's leftovers deleted
    Failed,       // something could not be undone yet (a file in use); the journal stays
    NewerJournal, // a newer installer's journal: nothing was touched
};

[[nodiscard]] Recovery RecoverInterruptedTransaction(const Text& gameFolder, StagingDisk& disk = Win32StagingDisk());

// Brings the folder to the end that `state` calls for. Each step looks at what is on
// disk, so that a run cut short can simply run again.
[[nodiscard]] Recovery FinishFromJournal(StagingDisk& disk, const Text& gameFolder, const JournalState& state);
