#pragma once
// Finishing what an interrupted install or uninstall (the installer closed by force, the
// power gone) left in the game folder, from its journal: the undo of one whose renames
// were not all done, or the clean-up of one whose renames were; and the files an earlier
// build's uninstall of a folder without a record left when it was killed. The decision
// table is in docs/transaction.md ("Recovery"). Called by the folder's owner when it
// opens the folder, and by a transaction that undoes itself.
#include "payload/install/journal.h"
#include "payload/install/problem.h"
#include "payload/install/staging_disk.h"

enum class Recovery {
    NothingToDo,  // no unfinished install or uninstall in the folder
    RolledBack,   // an unfinished one was undone
    Completed,    // one whose renames were done was cleaned up, or an earlier build's leftovers deleted
    NewerJournal, // a newer installer's journal: nothing was touched
};

// `done` says what was done. A problem when something could not be undone or cleared
// yet (InterruptedHeld or InterruptedDenied, naming the file; the journal stays then),
// or when the journal is a newer installer's (NewerInstaller; nothing is touched).
[[nodiscard]] Problem RecoverInterruptedTransaction(StagingDisk& disk, const Text& fullFolder, Recovery& done);

// Brings the folder to the end that `state` calls for. Each step looks at what is on
// disk, so that a run cut short can simply run again.
[[nodiscard]] Problem FinishFromJournal(StagingDisk& disk, const Text& fullFolder, const JournalState& state,
                                        Recovery* done = nullptr);
