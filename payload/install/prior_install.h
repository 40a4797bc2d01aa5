#pragma once
// What earlier installs left in the game folder: their record, read once, and the one
// rule for whether a file there is still the patch's as an install left it
// (docs/transaction.md, "The patch's file"), which every decision that deletes, replaces
// or keeps a file asks: whether a folder may go whole, which originals the commit flushes
// for, and what the uninstall removes.
#include <map>
#include <utility>
#include <vector>
#include <optional>

#include "payload/install/install_record.h"
#include "payload/install/staging_disk.h"
#include "payload/install/staging_file_system.h"

class PriorInstall final : public WholeFolderPolicy {
public:
    PriorInstall(StagingDisk& disk, Text fullFolder) : disk_(disk), fullFolder_(std::move(fullFolder)) {}

    enum class State { NotRead, Absent, Read, NotThisBuilds, Newer, ReadFailed };
    // The record, read once; null when there is none this build reads. After a failed
    // read the next call reads again: the commit tries once more.
    [[nodiscard]] const InstallRecord* Record();
    [[nodiscard]] State StateNow() const { return state_; }
    // The file at `full` has the size and the CRC-32 the record gives for what an install
    // made there. `listedSize` spares asking the disk for it. Its bytes are read once.
    [[nodiscard]] bool IsAsInstalled(const Text& full, const RecordedFile& made,
                                     std::optional<std::uint64_t> listedSize = std::nullopt);
    // The CRC-32 of the file at `full`, read for another reason: the rule takes it
    // without reading the file again.
    void NoteRead(const Text& full, std::optional<std::uint32_t> crc);
    // The file is one an earlier install put there, still as it left it.
    [[nodiscard]] bool AsAnInstallLeftIt(const Text& full, const Text& relative);
    // An earlier install made the folder, and everything in it, all the way down, is as
    // the installs left it: nothing would be lost that a file-by-file install keeps.
    [[nodiscard]] bool MayReplaceWhole(const Text& full) override;

    // Reads, side by side, the bytes of files the rule will be asked about.
    void ReadAhead(const std::vector<Text>& paths);

private:
    // Whether the folder could hold only what the installs made, all the way down, by
    // names and sizes; `toRead` gets the files whose bytes then decide.
    [[nodiscard]] bool HoldsOnlyWhatInstallsMade(const Text& folder, const Text& relative,
                                                 std::vector<std::pair<Text, const RecordedFile*>>& toRead);

    StagingDisk& disk_;
    const Text fullFolder_;
    State state_ = State::NotRead;
    std::optional<InstallRecord> record_;  // when Read
    std::map<Text, std::optional<std::uint32_t>> crcs_;  // PathKey -> the bytes' CRC-32, read once
};
