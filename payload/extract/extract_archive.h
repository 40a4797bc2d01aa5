#pragma once
// Unpacks a ZIP archive into a folder, member by member, raising the component's
// ExtractProgress event (event 1) after each member and once at the end.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/text.h"
#include "platform/window_table.h"

// 1: the walk reached its end, or the event's handler cancelled it by answering false.
// 0: the archive was found but the extraction failed. -1: an argument is empty, or the
// archive path names nothing. Never throws.
std::int32_t ExtractArchive(UnitRef component, const Text& archivePath, const Text& targetFolder);

// Why an extraction did not complete, in the terms the player can act on.
enum class ExtractionFailure { None, ArchiveMissing, ArchiveDamaged, FileInUse, FolderNotWritable, DiskFull };

struct ExtractionReport {
    std::int32_t result = 0;
    ExtractionFailure failure = ExtractionFailure::None;
};

// The reason for a result, from the first write error the extraction met (a Win32 code).
ExtractionFailure ClassifyExtraction(std::int32_t result, unsigned long firstWriteError);

class InstallTransaction;
class Win32FileSystem;

// An install into the game folder that changes nothing there until it commits: the
// members and the launcher are staged, then put in place together, or all undone.
class StagedInstall {
public:
    explicit StagedInstall(const Text& gameFolder);
    ~StagedInstall();  // undoes everything unless committed
    StagedInstall(const StagedInstall&) = delete;
    StagedInstall& operator=(const StagedInstall&) = delete;

    // False when the folder cannot take the install's journal; nothing changed then.
    bool Begin();
    // ExtractArchive into the game folder, with the same events and result.
    ExtractionReport Extract(UnitRef component, const Text& archivePath);
    bool StageFile(const Text& path, std::span<const unsigned char> bytes);
    // None when every file is in place; otherwise why not, and all is undone.
    ExtractionFailure Commit();
    // True when the game folder is as it was before Begin.
    bool Rollback();

private:
    [[nodiscard]] ExtractionFailure Classify(std::int32_t result) const;

    Text folder_;
    std::unique_ptr<Win32FileSystem> fs_;
    std::unique_ptr<InstallTransaction> transaction_;
};
