#pragma once
// What the installs did to a game folder, kept in the folder itself so that an uninstall
// can give it back: the files and folders they made, the files they replaced (whose
// originals are kept aside in the folder, moved there, never copied), and the folders'
// times from before the first install. A second install, or a newer patch over an
// older one, adds to the record and keeps the originals from before the first.
//
// Its format, with its version: docs/transaction.md ("The files").
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/extract/reserved_names.h"
#include "payload/install/format_lines.h"
#include "payload/zip/archive_source.h"
#include "platform/text.h"

struct RecordedFile {
    Text path;  // relative to the game folder
    std::uint64_t size = 0;
    FileTime lastWrite = 0;
    std::uint32_t crc = 0;
    std::optional<std::uint32_t> kept;  // the original this file replaced
};

struct RecordedFolderTime {
    Text path;  // relative; "." is the game folder itself
    FileTime lastWrite = 0;
};

struct InstallRecord {
    // Each keyed by its path with the letter case folded: Windows names ignore it.
    std::map<Text, RecordedFolderTime> folderTimes;
    std::map<Text, Text> folders;
    std::map<Text, RecordedFile> files;
    // Folders on other volumes (moved there, a link in their place) that keep the originals
    // of the files below them in their own originals folder, where a rename reaches.
    std::map<Text, Text> ownOriginals;

    void AddFolderTime(RecordedFolderTime time);
    void AddFolder(Text path);
    // Replaces what the record says of that path.
    void SetFile(RecordedFile file);
    // Drops every file and folder below the folder (not the folder itself): an install
    // replaced it whole.
    void ForgetInside(const Text& folder);
    // What an upgrade took away: the file, or the folder (and its time, had it one).
    void DropFile(const Text& path) { files.erase(RecordKey(path)); }
    void DropFolder(const Text& path) {
        folders.erase(RecordKey(path));
        folderTimes.erase(RecordKey(path));
    }
    [[nodiscard]] const RecordedFile* FindFile(const Text& path) const;
    [[nodiscard]] bool HasFolder(const Text& path) const { return folders.count(RecordKey(path)) != 0; }
    [[nodiscard]] bool HasFolderTime(const Text& path) const { return folderTimes.count(RecordKey(path)) != 0; }
    // One more than the highest number an original is kept under.
    [[nodiscard]] std::uint32_t NextKept() const;
    void AddOwnOriginals(Text folder);
    // The folder (relative, "." for the game folder) whose originals folder keeps the
    // original of the file at `path`: the deepest of ownOriginals above it.
    [[nodiscard]] Text OriginalsFolderFor(const Text& path) const;

    [[nodiscard]] static Text RecordKey(const Text& path);
};

// The full path of the folder whose originals folder keeps the original of the file at
// `full`: the game folder, unless the record names one on another drive above it.
[[nodiscard]] Text OriginalsFolderOf(const InstallRecord* record, const Text& gameFolder, const Text& full);

[[nodiscard]] std::string FormatRecord(const InstallRecord& record);
struct RecordReading {
    FileFormat format = FileFormat::Damaged;
    std::optional<InstallRecord> record;  // when the format is this build's
};
// A record without its end, or with a line that is not one, is damaged.
[[nodiscard]] RecordReading ReadRecord(std::string_view bytes);
// Empty when the bytes are not a whole record of a format this build knows.
[[nodiscard]] std::optional<InstallRecord> ParseRecord(std::string_view bytes);
