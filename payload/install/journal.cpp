#include "payload/install/journal.h"

#include <algorithm>
#include <sstream>

#include "payload/extract/member_names.h"

namespace {
constexpr std::string_view kHeader = "tovela-chs-journal 1\n";

Text ReservedInFolder(const Text& folder, const wchar_t* name) {
    return WithTrailingBackslash(folder) + Text(kReservedPrefix) + name;
}

std::string Line(char kind, const std::string& fields) { return std::string(1, kind) + " " + fields + "\n"; }

// The rest of a line after its fields and one space: a path, which may hold spaces.
Text RestAsPath(std::istringstream& fields) {
    fields.get();
    std::string path;
    std::getline(fields, path);
    return FromUtf8(path);
}
}  // namespace

Text JournalPath(const Text& gameFolder) { return ReservedInFolder(gameFolder, L"journal"); }
Text StagingFolderPath(const Text& gameFolder) { return ReservedInFolder(gameFolder, L"stage"); }

JournalState ReadJournal(std::string_view bytes) {
    JournalState state;
    if (bytes.substr(0, kHeader.size()) != kHeader) return state;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) break;
        const std::string line(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        const char kind = line[0];
        std::istringstream fields(line.substr(1));
        if (kind == 'C') {
            state.renamed = true;
        } else if (kind == 'T') {
            unsigned long long ticks = 0;
            if (fields >> ticks) state.times.emplace_back(RestAsPath(fields), ticks);
        } else if (kind == 'D' || kind == 'd') {
            const Text path = FromUtf8(line.size() > 2 ? line.substr(2) : std::string());
            if (kind == 'D') {
                state.folders.push_back(path);
            } else {
                const auto found = std::find(state.folders.rbegin(), state.folders.rend(), path);
                if (found != state.folders.rend()) state.folders.erase(std::next(found).base());
            }
        } else if (kind == 'F' || kind == 'S') {
            PlanEntry entry;
            entry.folder = true;
            entry.hadOriginal = kind == 'S';
            if (fields >> entry.id) {
                entry.finalPath = RestAsPath(fields);
                state.plan.push_back(std::move(entry));
            }
        } else if (kind == 'O') {
            PlanEntry entry;
            std::uint32_t kept = 0;
            if (fields >> entry.id >> kept) {
                entry.hadOriginal = true;
                entry.kept = kept;
                entry.finalPath = RestAsPath(fields);
                state.plan.push_back(std::move(entry));
            }
        } else if (kind == 'A' || kind == 'B') {
            RemovalStep step;
            step.kind = kind == 'A' ? RemovalStep::Kind::Aside : RemovalStep::Kind::Back;
            if (fields >> step.id) {
                step.path = RestAsPath(fields);
                state.removal.push_back(std::move(step));
            }
        } else if (kind == 'X') {
            state.emptied.push_back(FromUtf8(line.size() > 2 ? line.substr(2) : std::string()));
        } else if (kind == 'Y') {
            unsigned long long ticks = 0;
            if (fields >> ticks) state.finalTimes.emplace_back(RestAsPath(fields), ticks);
        } else if (kind == 'P') {
            PlanEntry entry;
            int had = 0;
            if (fields >> entry.id >> had) {
                entry.hadOriginal = had != 0;
                entry.finalPath = RestAsPath(fields);
                state.plan.push_back(std::move(entry));
            }
        }
    }
    return state;
}

namespace journal_line {
std::string Header() { return std::string(kHeader); }
std::string FolderTime(const Text& folder, FileTime time) {
    return Line('T', std::to_string(time) + " " + ToUtf8(folder));
}
std::string FolderAboutToBeMade(const Text& folder) { return Line('D', ToUtf8(folder)); }
std::string FolderNotMade(const Text& folder) { return Line('d', ToUtf8(folder)); }
std::string Planned(const PlanEntry& entry) {
    if (entry.folder)
        return Line(entry.hadOriginal ? 'S' : 'F', std::to_string(entry.id) + " " + ToUtf8(entry.finalPath));
    if (entry.kept)
        return Line('O', std::to_string(entry.id) + " " + std::to_string(*entry.kept) + " " + ToUtf8(entry.finalPath));
    return Line('P', std::to_string(entry.id) + (entry.hadOriginal ? " 1 " : " 0 ") + ToUtf8(entry.finalPath));
}
std::string Planned(const RemovalStep& step) {
    return Line(step.kind == RemovalStep::Kind::Aside ? 'A' : 'B', std::to_string(step.id) + " " + ToUtf8(step.path));
}
std::string RemoveIfEmpty(const Text& folder) { return Line('X', ToUtf8(folder)); }
std::string FinalFolderTime(const Text& folder, FileTime time) {
    return Line('Y', std::to_string(time) + " " + ToUtf8(folder));
}
std::string Renamed() { return "C\n"; }
}  // namespace journal_line
