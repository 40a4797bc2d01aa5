/*
 * Holds what installs did to a folder in maps keyed by case-folded path, and turns that into text
 * lines and back. FormatRecord writes a header, one line per entry and a closing E line;
 * ReadRecord rebuilds the maps through the same adding methods and gives a record only when the E
 * line comes last. The two must change together, field for field.
 */
#include "payload/install/install_record.h"

#include <algorithm>
#include <charconv>

#include "payload/extract/paths.h"
#include "payload/install/format_lines.h"
#include "platform/path_rules.h"

namespace {
constexpr std::string_view kName = "tovela-chs-record";
// 2: folders that keep originals of their own (V). Written only by a record that has one,
// so that every other stays readable by the builds before.
constexpr unsigned kVersion = 2;
constexpr unsigned kVersionWithoutOwnOriginals = 1;

// A record holds a line for every file of the patch: it is written and read with
// neither streams nor a string per field.
void AppendNumber(std::string& out, std::uint64_t value, int base = 10) {
    // Room for any 64-bit value in the bases used, 20 digits in decimal and 16 in hex, so the
    // result of to_chars goes unchecked. A much smaller base would need more: base 2 takes up to
    // 64.
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    out += ' ';
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendPath(std::string& out, const Text& path) {
    out += ' ';
    out += ToUtf8(path);
    out += '\n';
}

}  // namespace

// Folds character by character, so a key is as long as its path. Only the key is folded; the
// stored path keeps its own spelling.
Text InstallRecord::RecordKey(const Text& path) {
    Text key = path;
    for (wchar_t& c : key) c = FoldCase(c);
    return key;
}

// emplace keeps the first time noted for a folder: a later install cannot overwrite the one from
// before the first.
void InstallRecord::AddFolderTime(RecordedFolderTime time) {
    const Text key = RecordKey(time.path);
    folderTimes.emplace(key, std::move(time));
}

void InstallRecord::AddFolder(Text path) {
    const Text key = RecordKey(path);
    folders.emplace(key, std::move(path));
}

void InstallRecord::SetFile(RecordedFile file) {
    // Taken before the move below empties file.path.
    const Text key = RecordKey(file.path);
    files[key] = std::move(file);
}

void InstallRecord::ForgetInside(const Text& folder) {
    // The closing backslash keeps the match to what is below: "data" takes "data\a.pak" but
    // neither "database\a.pak" nor "data" itself.
    const Text prefix = RecordKey(folder) + L"\\";
    const auto inside = [&](const auto& entry) { return entry.first.compare(0, prefix.size(), prefix) == 0; };
    std::erase_if(files, inside);
    std::erase_if(folders, inside);
}

// The pointer leads into the map: it holds until that entry is erased or the record goes.
const RecordedFile* InstallRecord::FindFile(const Text& path) const {
    const auto found = files.find(RecordKey(path));
    return found == files.end() ? nullptr : &found->second;
}

// Counts over all files, whichever folder keeps their originals. Gaps are not filled: 0 and 4 in
// use give 5, and none in use gives 0.
std::uint32_t InstallRecord::NextKept() const {
    std::uint32_t next = 0;
    for (const auto& [key, file] : files)
        if (file.kept) next = std::max(next, *file.kept + 1);
    return next;
}

void InstallRecord::AddOwnOriginals(Text folder) {
    const Text key = RecordKey(folder);
    ownOriginals.emplace(key, std::move(folder));
}

// With "Data" and "Data\Maps" listed, "Data\Maps\a.pak" gives "Data\Maps", and "Database\a.pak"
// gives ".", as a backslash must follow the folder's name. The size test comes first so that this
// character exists. Every match is a prefix of the same key, so the longest is the deepest.
Text InstallRecord::OriginalsFolderFor(const Text& path) const {
    const Text key = RecordKey(path);
    const Text* deepest = nullptr;
    for (const auto& [folderKey, folder] : ownOriginals)
        if (key.size() > folderKey.size() && key.compare(0, folderKey.size(), folderKey) == 0 &&
            key[folderKey.size()] == L'\\' && (!deepest || folder.size() > deepest->size()))
            deepest = &folder;
    return deepest ? *deepest : Text(L".");
}

Text OriginalsFolderOf(const InstallRecord* record, const Text& gameFolder, const Text& full) {
    if (!record || record->ownOriginals.empty()) return gameFolder;
    return FromRelative(gameFolder, record->OriginalsFolderFor(RelativeTo(gameFolder, full)));
}

std::string FormatRecord(const InstallRecord& record) {
    std::string out = HeaderLine(kName, record.ownOriginals.empty() ? kVersionWithoutOwnOriginals : kVersion);
    // An estimate only: a longer record still fits, at the price of another allocation.
    out.reserve(out.size() + (record.folderTimes.size() + record.folders.size()) * 48 + record.files.size() * 96);
    for (const auto& [key, time] : record.folderTimes) {
        out += 'T';
        AppendNumber(out, time.lastWrite);
        AppendPath(out, time.path);
    }
    for (const auto& [key, folder] : record.folders) {
        out += 'D';
        AppendPath(out, folder);
    }
    for (const auto& [key, folder] : record.ownOriginals) {
        out += 'V';
        AppendPath(out, folder);
    }
    for (const auto& [key, file] : record.files) {
        // R carries the kept number ahead of the fields both kinds share: kept 3, size 10, time 5
        // and crc 255 for "a.dll" give "R 3 10 5 ff a.dll", and without an original "F 10 5 ff
        // a.dll".
        out += file.kept ? 'R' : 'F';
        if (file.kept) AppendNumber(out, *file.kept);
        AppendNumber(out, file.size);
        AppendNumber(out, file.lastWrite);
        AppendNumber(out, file.crc, 16);
        AppendPath(out, file.path);
    }
    return out + "E\n";
}

RecordReading ReadRecord(std::string_view bytes) {
    const RecordReading damaged{FileFormat::Damaged, std::nullopt};
    FormatLines lines(bytes);
    std::string_view line;
    bool whole = false;
    if (!lines.Next(line, whole)) return damaged;
    // A damaged or newer header is passed on as it is, before any line below it is read.
    if (const FileFormat format = HeaderFormat(line, kName, kVersion); format != FileFormat::ThisBuilds)
        return {format, std::nullopt};
    InstallRecord record;
    bool newerLines = false;  // newer only once the record is whole: a torn one is damaged
    // The last line may end without its line end.
    while (lines.Next(line, whole)) {
        if (line.empty()) return damaged;
        LineFields fields(line);
        const char kind = line[0];
        if (kind == 'E') {
            // Anything after the E line makes the whole record damaged, even further lines that
            // would read well.
            if (!lines.AtEnd()) return damaged;
            if (newerLines) return {FileFormat::Newer, std::nullopt};
            return {FileFormat::ThisBuilds, std::move(record)};
        }
        if (kind == 'T') {
            RecordedFolderTime time;
            if (!fields.Next(time.lastWrite) || !fields.RestIsPath(time.path)) return damaged;
            record.AddFolderTime(std::move(time));
        } else if (kind == 'D') {
            Text folder;
            if (!fields.RestIsPath(folder)) return damaged;
            record.AddFolder(std::move(folder));
        } else if (kind == 'V') {
            Text folder;
            if (!fields.RestIsPath(folder)) return damaged;
            record.AddOwnOriginals(std::move(folder));
        } else if (kind == 'F' || kind == 'R') {
            RecordedFile file;
            std::uint32_t kept = 0;
            // Fields are read in the order FormatRecord writes them, the crc in base 16 as there.
            if (kind == 'R' && !fields.Next(kept)) return damaged;
            if (kind == 'R') file.kept = kept;
            if (!fields.Next(file.size) || !fields.Next(file.lastWrite) || !fields.Next(file.crc, 16) ||
                !fields.RestIsPath(file.path))
                return damaged;
            // Of two lines for one path the last counts here, while for T, D and V the first does.
            record.SetFile(std::move(file));
        } else if (whole && IsLineOfSomeKind(line)) {
            // Reading goes on, so a bad line further down still makes the record damaged rather
            // than newer.
            newerLines = true;  // a kind a later build writes
        } else {
            return damaged;
        }
    }
    return damaged;  // cut short before its end
}

// Damaged and newer look the same here; a caller that must tell them apart needs ReadRecord.
std::optional<InstallRecord> ParseRecord(std::string_view bytes) { return ReadRecord(bytes).record; }
