#pragma once
// What earlier installs left in the game folder, as the next install's policy needs it:
// their record, read once, and whether a folder of theirs may go whole.
#include <optional>

#include "payload/install/install_record.h"
#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"

class PriorInstall final : public WholeFolderPolicy {
public:
    explicit PriorInstall(StagingDisk& disk) : disk_(disk) {}

    // The game folder, made full; before any other call.
    void SetFolder(const Text& fullFolder) { fullFolder_ = fullFolder; }

    enum class State { NotRead, Absent, Read, NotThisBuilds, Newer, ReadFailed };
    // The record, read once; null when there is none this build reads. After a failed
    // read the next call reads again: the commit tries once more.
    [[nodiscard]] const InstallRecord* Record();
    [[nodiscard]] State StateNow() const { return state_; }
    // The file is one an earlier install put there, with the size and time it left it.
    [[nodiscard]] bool AsAnInstallLeftIt(const Text& full, const Text& relative);
    // An earlier install made the folder, and everything in it, all the way down, is as
    // the installs left it: nothing would be lost that a file-by-file install keeps.
    [[nodiscard]] bool MayReplaceWhole(const Text& full) override;

private:
    [[nodiscard]] bool HoldsOnlyWhatInstallsMade(const Text& folder, const Text& relative);

    StagingDisk& disk_;
    Text fullFolder_;
    State state_ = State::NotRead;
    std::optional<InstallRecord> record_;  // when Read
};
