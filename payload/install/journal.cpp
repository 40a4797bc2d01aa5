/*
 * Spells the journal's lines and reads them back into a JournalState. Each line is a kind letter
 * followed by its fields, and the functions in journal_line must agree letter by letter and field
 * by field with Take, which parses them. ReadJournal checks the header first, then hands the whole
 * lines to Take in file order, so the lists in the state keep the order in which the lines were
 * written. RenamesDone builds a finished state directly, without a journal's bytes, and
 * OwnFoldersFor picks the folder whose staging area serves a path.
 */
#include "payload/install/journal.h"

#include <algorithm>

#include "payload/install/format_lines.h"
#include "platform/path_rules.h"

namespace {
constexpr std::string_view kName = "tovela-chs-journal";
// 2: staging folders on other volumes (G). Written only by a transaction that has one, so
// that every other stays readable by the builds before.
constexpr unsigned kVersion = 2;
constexpr unsigned kVersionWithoutStagingElsewhere = 1;

// The line end is part of the record: a line that lacks it counts as cut short, and reading stops
// there.
std::string Line(char kind, const std::string& fields) { return std::string(1, kind) + " " + fields + "\n"; }

JournalState FromNewerBuild() {
    // Starts from a fresh state, so whatever was read before the unknown line is dropped and no
    // caller can act on half a plan.
    JournalState state;
    state.writtenByNewerBuild = true;
    return state;
}

// Takes one line of a kind this build writes; false for a kind it does not know.
bool Take(std::string_view line, JournalState& state) {
    // The line must not be empty, since its first character is read unchecked; ReadJournal skips
    // empty lines for this.
    LineFields fields(line);
    Text path;
    switch (line[0]) {
        case 'C': state.renamed = true; return true;
        case 'T':
        case 'Y': {
            FileTime ticks = 0;
            // Nothing is stored unless both fields parse. A damaged line of a known kind still
            // answers true, so it is passed over and not mistaken for a newer build's.
            if (fields.Next(ticks) && fields.RestIsPath(path))
                (line[0] == 'T' ? state.times : state.finalTimes).emplace_back(std::move(path), ticks);
            return true;
        }
        case 'D':
            if (fields.RestIsPath(path)) state.folders.push_back(std::move(path));
            return true;
        case 'd':
            if (fields.RestIsPath(path)) {
                // Takes back the latest announcement of this folder. Searching from the end
                // matters when a path is listed twice: with a, b, a the last a is found, and
                // next(found).base() turns the reverse iterator into a forward one to that same
                // element, leaving a, b.
                const auto found = std::find(state.folders.rbegin(), state.folders.rend(), path);
                if (found != state.folders.rend()) state.folders.erase(std::next(found).base());
            }
            return true;
        case 'G':
            if (fields.RestIsPath(path)) state.stagingElsewhere.push_back(std::move(path));
            return true;
        case 'X':
            if (fields.RestIsPath(path)) state.emptied.push_back(std::move(path));
            return true;
        case 'F':
        case 'S': {
            PlanEntry entry;
            entry.folder = true;
            entry.hadOriginal = line[0] == 'S';
            if (fields.Next(entry.id) && fields.RestIsPath(entry.finalPath)) state.plan.push_back(std::move(entry));
            return true;
        }
        case 'P':
        case 'O': {
            PlanEntry entry;
            // Only P lines carry this flag. An O line leaves it at 1, because an original that is
            // kept must have existed.
            int had = 1;
            std::uint32_t kept = 0;
            const bool numbers = line[0] == 'P' ? fields.Next(entry.id) && fields.Next(had)
                                                : fields.Next(entry.id) && fields.Next(kept);
            if (!numbers || !fields.RestIsPath(entry.finalPath)) return true;
            entry.hadOriginal = had != 0;
            // Set for O alone, so that a kept number of 0 stays distinct from no kept original.
            if (line[0] == 'O') entry.kept = kept;
            state.plan.push_back(std::move(entry));
            return true;
        }
        case 'A':
        case 'B': {
            RemovalStep step;
            step.kind = line[0] == 'A' ? RemovalStep::Kind::Aside : RemovalStep::Kind::Back;
            if (fields.Next(step.id) && fields.RestIsPath(step.path)) state.removal.push_back(std::move(step));
            return true;
        }
        default: return false;
    }
}
}  // namespace

JournalState RenamesDone(std::vector<Text> emptied, std::vector<std::pair<Text, FileTime>> finalTimes,
                         std::vector<Text> stagingElsewhere) {
    JournalState state;
    state.renamed = true;
    state.stagingElsewhere = std::move(stagingElsewhere);
    state.emptied = std::move(emptied);
    state.finalTimes = std::move(finalTimes);
    return state;
}

JournalState ReadJournal(std::string_view bytes) {
    JournalState state;
    FormatLines lines(bytes);
    std::string_view line;
    bool whole = false;
    // A first line cut short: the install had changed nothing yet.
    if (!lines.Next(line, whole) || !whole) return state;
    switch (HeaderFormat(line, kName, kVersion)) {
        case FileFormat::ThisBuilds: break;
        case FileFormat::Damaged: return state;
        case FileFormat::Newer: return FromNewerBuild();
    }
    // A line cut short by a kill is not taken; a damaged one is passed over.
    while (lines.Next(line, whole) && whole) {
        if (line.empty()) continue;
        // Both tests are needed: an unknown kind that is still a well-formed line means a newer
        // build, while one that is not is damage and is skipped.
        if (!Take(line, state) && IsLineOfSomeKind(line)) return FromNewerBuild();
    }
    return state;
}

Text OwnFoldersFor(const std::vector<Text>& elsewhere, const Text& gameFolder, const Text& path) {
    const Text* deepest = nullptr;
    // The folders that match all lie on the one path, so the longest is the deepest. With D:\m and
    // D:\m\x listed, D:\m\x\a.txt gets D:\m\x; with no match the game folder serves.
    for (const Text& folder : elsewhere)
        if (IsInsideFolder(path, WithTrailingBackslash(folder), false) && (!deepest || folder.size() > deepest->size()))
            deepest = &folder;
    return deepest ? *deepest : gameFolder;
}

namespace journal_line {
std::string Header(bool stagingElsewhere) {
    return HeaderLine(kName, stagingElsewhere ? kVersion : kVersionWithoutStagingElsewhere);
}
std::string FolderTime(const Text& folder, FileTime time) {
    return Line('T', std::to_string(time) + " " + ToUtf8(folder));
}
std::string FolderAboutToBeMade(const Text& folder) { return Line('D', ToUtf8(folder)); }
std::string FolderNotMade(const Text& folder) { return Line('d', ToUtf8(folder)); }
std::string StagingElsewhere(const Text& folder) { return Line('G', ToUtf8(folder)); }
std::string Planned(const PlanEntry& entry) {
    if (entry.folder)
        return Line(entry.hadOriginal ? 'S' : 'F', std::to_string(entry.id) + " " + ToUtf8(entry.finalPath));
    // The kept number takes the place of the P line's flag: id 7 kept under 3 begins "O 7 3",
    // while a plain replacement begins "P 7 1" and a new file "P 7 0". The path comes last because
    // the reader takes the whole rest of the line as the path.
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
