/*
 * Runs the extraction on the real disk with the default options and returns its result as a
 * number.
 */
#include "payload/extract/extract_archive.h"

#include "payload/extract/archive_walk.h"
#include "payload/extract/win32_file_system.h"

std::int32_t ExtractArchive(ProgressSink& sink, const Text& archivePath, const Text& targetFolder) {
    Win32FileSystem fs;
    return static_cast<std::int32_t>(RunExtraction(fs, sink, archivePath, targetFolder));
}
