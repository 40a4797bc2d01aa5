#include "payload/install/install_record.h"

#include <algorithm>
#include <sstream>

#include "payload/extract/member_names.h"
#include "payload/extract/paths.h"

namespace {
constexpr char kRecordHeader[] = "tovela-chs-record 1";

std::string Hex(std::uint32_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

// The rest of the line after one space, as the path.
bool RestIsPath(std::istringstream& fields, Text& path) {
    if (fields.get() != ' ') return false;
    std::string rest;
    std::getline(fields, rest);
    path = FromUtf8(rest);
    return !path.empty();
}
}  // namespace

Text InstallRecord::RecordKey(const Text& path) {
    Text key = path;
    for (wchar_t& c : key) c = FoldCase(c);
    return key;
}

void InstallRecord::AddFolderTime(RecordedFolderTime time) {
    const Text key = RecordKey(time.path);
    folderTimes.emplace(key, std::move(time));
}

void InstallRecord::AddFolder(Text path) {
    const Text key = RecordKey(path);
    folders.emplace(key, std::move(path));
}

void InstallRecord::SetFile(RecordedFile file) {
    const Text key = RecordKey(file.path);
    files[key] = std::move(file);
}

void InstallRecord::ForgetInside(const Text& folder) {
    const Text prefix = RecordKey(folder) + L"\\";
    const auto inside = [&](const auto& entry) { return entry.first.compare(0, prefix.size(), prefix) == 0; };
    std::erase_if(files, inside);
    std::erase_if(folders, inside);
}

const RecordedFile* InstallRecord::FindFile(const Text& path) const {
    const auto found = files.find(RecordKey(path));
    return found == files.end() ? nullptr : &found->second;
}

std::uint32_t InstallRecord::NextKept() const {
    std::uint32_t next = 0;
    for (const auto& [key, file] : files)
        if (file.kept) next = std::max(next, *file.kept + 1);
    return next;
}

std::string FormatRecord(const InstallRecord& record) {
    std::string out = std::string(kRecordHeader) + "\n";
    for (const auto& [key, time] : record.folderTimes)
        out += "T " + std::to_string(time.lastWrite) + " " + ToUtf8(time.path) + "\n";
    for (const auto& [key, folder] : record.folders) out += "D " + ToUtf8(folder) + "\n";
    for (const auto& [key, file] : record.files) {
        const std::string state =
            std::to_string(file.size) + " " + std::to_string(file.lastWrite) + " " + Hex(file.crc) + " " + ToUtf8(file.path);
        out += file.kept ? "R " + std::to_string(*file.kept) + " " + state + "\n" : "F " + state + "\n";
    }
    return out + "E\n";
}

std::optional<InstallRecord> ParseRecord(std::string_view bytes) {
    std::istringstream lines{std::string(bytes)};
    std::string line;
    if (!std::getline(lines, line) || line != kRecordHeader) return std::nullopt;
    InstallRecord record;
    while (std::getline(lines, line)) {
        if (line.empty()) return std::nullopt;
        std::istringstream fields(line.substr(1));
        const char kind = line[0];
        if (kind == 'E') return lines.peek() == std::char_traits<char>::eof() ? std::optional(record) : std::nullopt;
        if (kind == 'T') {
            RecordedFolderTime time;
            if (!(fields >> time.lastWrite) || !RestIsPath(fields, time.path)) return std::nullopt;
            record.AddFolderTime(std::move(time));
        } else if (kind == 'D') {
            Text folder;
            if (!RestIsPath(fields, folder)) return std::nullopt;
            record.AddFolder(std::move(folder));
        } else if (kind == 'F' || kind == 'R') {
            RecordedFile file;
            std::uint32_t kept = 0;
            if (kind == 'R' && !(fields >> kept)) return std::nullopt;
            if (kind == 'R') file.kept = kept;
            if (!(fields >> file.size >> file.lastWrite >> std::hex >> file.crc >> std::dec) ||
                !RestIsPath(fields, file.path))
                return std::nullopt;
            record.SetFile(std::move(file));
        } else {
            return std::nullopt;  // a kind a later build wrote: not this build's to undo
        }
    }
    return std::nullopt;  // cut short before its end
}

Text RecordPath(const Text& gameFolder) { return WithTrailingBackslash(gameFolder) + Text(kReservedPrefix) + L"record"; }
Text KeptFolderPath(const Text& gameFolder) {
    return WithTrailingBackslash(gameFolder) + Text(kReservedPrefix) + L"originals";
}
Text KeptBucket(const Text& gameFolder, std::uint32_t kept) {
    return KeptFolderPath(gameFolder) + L"\\p" + std::to_wstring(kept / kKeptPerBucket);
}
Text KeptName(const Text& gameFolder, std::uint32_t kept) {
    return KeptBucket(gameFolder, kept) + L"\\o" + std::to_wstring(kept);
}

Text RelativeToGame(const Text& gameFull, const Text& full) {
    const Text prefix = WithTrailingBackslash(gameFull);
    Text bare = full;
    while (bare.size() > prefix.size() && bare.back() == L'\\') bare.pop_back();
    if (PathKey(bare) == PathKey(gameFull)) return L".";
    if (!IsInsideFolder(bare, gameFull, false)) return {};
    return bare.substr(prefix.size());
}

Text InGame(const Text& gameFull, const Text& relative) {
    if (relative == L".") return gameFull;
    return WithTrailingBackslash(gameFull) + relative;
}
