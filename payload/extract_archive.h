#pragma once
// Unpacks a ZIP archive into a folder, member by member, raising the component's
// ExtractProgress event (event 1) after each member and once at the end.
#include <cstdint>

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

// ExtractArchive, and the reason when its result is not 1.
ExtractionReport ExtractArchiveWithReport(UnitRef component, const Text& archivePath, const Text& targetFolder);

// The reason for a result, from the first write error the extraction met (a Win32 code).
ExtractionFailure ClassifyExtraction(std::int32_t result, unsigned long firstWriteError);
