#pragma once
// What an install over an earlier one takes away: every file the earlier installs made
// that the new archive no longer has, wherever it is, while it is still the patch's
// (docs/transaction.md, "The patch's file"), with its kept original put back; and every
// folder they made that the archive no longer has, once that leaves it empty. A file the
// player changed since stays, and is named. The renames are the uninstall's own (A and B
// in the journal), done in the install's commit.
#include <set>
#include <vector>

#include "payload/install/journal.h"
#include "payload/install/prior_install.h"
#include "payload/install/staging_disk.h"
#include "payload/install/unchanged_members.h"

struct GonePlan {
    std::vector<RemovalStep> steps;      // each file aside, then its original back
    std::vector<Text> emptied;           // full paths, the deepest first
    std::vector<Text> forgottenFiles;    // relative: the record drops them
    std::vector<Text> forgottenFolders;  // relative
    std::vector<Text> keptChanged;       // full: the player's now, left where they are
};

// `written` are the PathKeys of the files this install writes (the launcher, which is no
// member), `replacedWhole` the full paths of the folders it replaces whole, with all in
// them. Nothing when the walk did not show its members, or there is no record.
[[nodiscard]] GonePlan PlanGone(StagingDisk& disk, PriorInstall& prior, const Text& folder,
                                const UnchangedMembers& archive, const std::set<Text>& written,
                                const std::vector<Text>& replacedWhole);
