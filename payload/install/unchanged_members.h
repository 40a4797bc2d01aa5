#pragma once
// Which members of the archive an install over an earlier one need not write: a file the
// record lists as the patch's whose size and CRC-32 on the disk are the new member's, as
// the central directory gives them (docs/transaction.md, "The install"). The bytes decide,
// never the time: a file the game's updater rewrote with the same size and an old time is
// written again. A game file the record does not list is written as any other. Also what
// the archive holds at all, for what an upgrade takes away, and no folder holding a file
// left so goes whole.
#include <optional>
#include <unordered_set>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/install/install_record.h"
#include "payload/install/prior_install.h"
#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"

class UnchangedMembers final : public MembersAhead, public WholeFolderPolicy {
public:
    // `fullFolder` is the game folder made full; `prior` must outlive this.
    UnchangedMembers(StagingDisk& disk, PriorInstall& prior, Text fullFolder);

    [[nodiscard]] std::vector<bool> AlreadyThere(const std::vector<MemberAhead>& members) override;
    // Never a folder that holds a file left as it is: the new tree would not have it.
    [[nodiscard]] bool MayReplaceWhole(const Text& full) override;

    // The files left as they are, as the record is to hold them: the member's size and
    // CRC-32, the time the disk has, and the original kept before.
    [[nodiscard]] const std::vector<RecordedFile>& Left() const { return left_; }
    // The walk has shown the members.
    [[nodiscard]] bool Shown() const { return shown_; }
    // The archive has a member at this full path, or one below it.
    [[nodiscard]] bool InArchive(const Text& full) const;

private:
    StagingDisk& disk_;
    PriorInstall& prior_;
    const Text folder_;
    bool shown_ = false;
    std::unordered_set<Text> inArchive_;  // PathKeys of every member and every folder above one
    std::unordered_set<Text> aboveLeft_;  // PathKeys of the folders that hold a file left
    std::vector<RecordedFile> left_;
};
