#include "payload/install/install_transaction.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "payload/extract/member_names.h"

namespace {
constexpr char kJournalHeader[] = "tovela-chs-journal 1\n";

Text InFolder(const Text& folder, const wchar_t* name) {
    return WithTrailingBackslash(folder) + Text(kReservedPrefix) + name;
}

Text ParentOf(const Text& full) {
    const std::size_t cut = full.find_last_of(L"\\/");
    if (cut == Text::npos) return {};
    // "C:\" keeps its backslash: without it, it would name the current folder of C:.
    return full.substr(0, (cut == 2 && full[1] == L':') ? cut + 1 : cut);
}

struct PlanEntry {
    std::uint32_t id = 0;
    bool folder = false;  // a staged folder rather than a file
    bool hadOriginal = false;
    Text finalPath;
};

// What a journal says, read back; a line cut short by a kill is not taken.
struct JournalState {
    std::vector<std::pair<Text, FileTime>> times;
    std::vector<Text> folders;
    std::vector<PlanEntry> plan;
    bool renamed = false;
};

JournalState Parse(const std::string& bytes) {
    JournalState state;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) break;
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.size() < 1) continue;
        const char kind = line[0];
        std::istringstream fields(line.substr(1));
        if (kind == 'C') {
            state.renamed = true;
        } else if (kind == 'T') {
            unsigned long long ticks = 0;
            if (fields >> ticks) {
                fields.get();
                std::string path;
                std::getline(fields, path);
                state.times.emplace_back(FromUtf8(path), ticks);
            }
        } else if (kind == 'D' || kind == 'd') {
            const Text path = FromUtf8(line.size() > 2 ? line.substr(2) : std::string());
            if (kind == 'D') {
                state.folders.push_back(path);
            } else {
                const auto found = std::find(state.folders.rbegin(), state.folders.rend(), path);
                if (found != state.folders.rend()) state.folders.erase(std::next(found).base());
            }
        } else if (kind == 'F') {
            PlanEntry entry;
            entry.folder = true;
            if (fields >> entry.id) {
                fields.get();
                std::string path;
                std::getline(fields, path);
                entry.finalPath = FromUtf8(path);
                state.plan.push_back(std::move(entry));
            }
        } else if (kind == 'P') {
            PlanEntry entry;
            int had = 0;
            if (fields >> entry.id >> had) {
                fields.get();
                std::string path;
                std::getline(fields, path);
                entry.hadOriginal = had != 0;
                entry.finalPath = FromUtf8(path);
                state.plan.push_back(std::move(entry));
            }
        }
    }
    return state;
}

// Removes what is in the staging folder, staged folders and all, then the folder.
bool ClearStagingFolder(StagingDisk& disk, const Text& folder) {
    if (!disk.IsFolder(folder)) return true;
    bool clear = true;
    for (const Text& name : disk.List(folder)) {
        const Text path = folder + L"\\" + name;
        clear = (disk.IsFolder(path) ? ClearStagingFolder(disk, path) : disk.RemoveFile(path)) && clear;
    }
    return disk.RemoveFolder(folder) && clear;
}

// Puts every planned file back as it was before its renames, in reverse order. Each
// step looks at what is on disk, so that an undo cut short can simply run again.
bool UndoRenames(StagingDisk& disk, const Text& stagingFolder, const std::vector<PlanEntry>& plan) {
    bool undone = true;
    for (auto entry = plan.rbegin(); entry != plan.rend(); ++entry) {
        if (entry->folder) {
            // The folder did not exist when it was staged, so one there now is the staged one.
            const Text staged = StagedFolderName(stagingFolder, entry->id);
            if (!disk.IsFolder(staged) && disk.IsFolder(entry->finalPath) && disk.Rename(entry->finalPath, staged) != 0)
                undone = false;
            continue;
        }
        const Text staged = StagedName(stagingFolder, entry->id);
        const Text backup = BackupName(stagingFolder, entry->id);
        const Text& target = entry->finalPath;
        // No staged file: it went into place, unless the original is already back.
        if (!disk.IsFile(staged) && disk.IsFile(target) && (!entry->hadOriginal || disk.IsFile(backup)) &&
            disk.Rename(target, staged) != 0) {
            undone = false;
            continue;
        }
        if (disk.IsFile(backup) && disk.Rename(backup, target) != 0) undone = false;
    }
    return undone;
}

Recovery Finish(StagingDisk& disk, const Text& gameFolder, const JournalState& state) {
    const Text stagingFolder = StagingFolderPath(gameFolder);
    const Text journal = JournalPath(gameFolder);
    if (state.renamed) {
        // The patch is in place: only the backups and the journal are left to go.
        if (!ClearStagingFolder(disk, stagingFolder) || !disk.RemoveFile(journal)) return Recovery::Failed;
        return Recovery::Completed;
    }
    if (!UndoRenames(disk, stagingFolder, state.plan)) return Recovery::Failed;
    if (!ClearStagingFolder(disk, stagingFolder)) return Recovery::Failed;
    // A folder the player has put something into since stays; it is theirs now.
    for (auto folder = state.folders.rbegin(); folder != state.folders.rend(); ++folder) disk.RemoveFolder(*folder);
    if (!disk.RemoveFile(journal)) return Recovery::Failed;
    // Last: every removal above touched some folder's time.
    for (const auto& [folder, time] : state.times) disk.SetFolderWriteTime(folder, time);
    return Recovery::RolledBack;
}

std::string Line(char kind, const Text& path) { return std::string(1, kind) + " " + ToUtf8(path) + "\n"; }
}  // namespace

Text JournalPath(const Text& gameFolder) { return InFolder(gameFolder, L"journal"); }
Text StagingFolderPath(const Text& gameFolder) { return InFolder(gameFolder, L"stage"); }

Recovery RecoverInterruptedInstall(const Text& gameFolder, StagingDisk& disk) {
    if (gameFolder.empty()) return Recovery::NothingToDo;
    const Text journal = JournalPath(gameFolder);
    if (disk.IsFile(journal)) {
        const auto bytes = disk.ReadWhole(journal);
        if (!bytes) return Recovery::Failed;
        // A journal without its first line was cut short before anything was changed.
        return Finish(disk, gameFolder, bytes->rfind(kJournalHeader, 0) == 0 ? Parse(*bytes) : JournalState{});
    }
    // Without a journal the staging folder holds only what the journal's loss left.
    if (!disk.IsFolder(StagingFolderPath(gameFolder))) return Recovery::NothingToDo;
    return ClearStagingFolder(disk, StagingFolderPath(gameFolder)) ? Recovery::RolledBack : Recovery::Failed;
}

InstallTransaction::InstallTransaction(Text gameFolder, FileSystem& inner, StagingDisk& disk)
    : game_(std::move(gameFolder)), disk_(disk), staging_(inner, disk, *this, StagingFolderPath(game_)) {}

InstallTransaction::~InstallTransaction() {
    if (begun_ && !committed_ && !rolledBack_) {
        try {
            Rollback();
        } catch (...) {
        }
    }
}

void InstallTransaction::NoteFolderTime(const Text& folder, std::string& lines) {
    const Text key = PathKey(folder);
    if (created_.count(key) || !timed_.insert(key).second) return;
    if (const auto time = disk_.FolderWriteTime(folder))
        lines += "T " + std::to_string(*time) + " " + ToUtf8(folder) + "\n";
}

bool InstallTransaction::Begin() {
    if (RecoverInterruptedInstall(game_, disk_) == Recovery::Failed) return false;
    Text full;
    if (!staging_.FullPath(game_, full)) return false;
    std::string lines = kJournalHeader;
    NoteFolderTime(full, lines);  // before the journal itself changes it
    journal_ = disk_.CreateJournal(JournalPath(game_));
    if (!journal_) return false;
    begun_ = true;
    if (!journal_->Append(lines)) {
        Rollback();
        return false;
    }
    if (!disk_.IsFolder(StagingFolderPath(game_)) && !staging_.CreateStagingFolder()) {
        Rollback();
        return false;
    }
    return true;
}

bool InstallTransaction::FolderAboutToBeCreated(const Text& full) {
    std::lock_guard lock(mutex_);
    if (!journal_) return false;
    std::string lines;
    NoteFolderTime(ParentOf(full), lines);
    lines += Line('D', full);
    if (!journal_->Append(lines)) return false;
    created_.insert(PathKey(full));
    return true;
}

void InstallTransaction::FolderNotCreated(const Text& full) {
    std::lock_guard lock(mutex_);
    created_.erase(PathKey(full));
    if (journal_) journal_->Append(Line('d', full));
}

bool InstallTransaction::Commit() {
    if (!begun_ || rolledBack_) return false;
    const std::vector<StagedFile> staged = staging_.Staged();
    const std::vector<StagedFile> folders = staging_.StagedFolders();
    std::vector<bool> hadOriginal;
    std::string plan;
    {
        std::lock_guard lock(mutex_);
        for (const StagedFile& file : staged) NoteFolderTime(ParentOf(file.finalPath), plan);
        for (const StagedFile& folder : folders) NoteFolderTime(ParentOf(folder.finalPath), plan);
    }
    for (const StagedFile& file : staged) {
        hadOriginal.push_back(disk_.IsFile(file.finalPath));
        plan += "P " + std::to_string(file.id) + (hadOriginal.back() ? " 1 " : " 0 ") + ToUtf8(file.finalPath) + "\n";
    }
    // After the files: the undo goes in reverse.
    for (const StagedFile& folder : folders)
        plan += "F " + std::to_string(folder.id) + " " + ToUtf8(folder.finalPath) + "\n";
    if (!journal_->Append(plan)) {
        Rollback();
        return false;
    }
    const Text stagingFolder = StagingFolderPath(game_);
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const StagedFile& file = staged[i];
        unsigned long error = hadOriginal[i] ? disk_.Rename(file.finalPath, BackupName(stagingFolder, file.id)) : 0;
        if (error == 0) error = disk_.Rename(file.stagedPath, file.finalPath);
        if (error != 0) {
            staging_.NoteError(error);
            Rollback();
            return false;
        }
    }
    for (const StagedFile& folder : folders) {
        // Fails when something of that name has appeared since: then all is undone.
        if (const unsigned long error = disk_.Rename(folder.stagedPath, folder.finalPath)) {
            staging_.NoteError(error);
            Rollback();
            return false;
        }
    }
    if (!journal_->Append("C\n")) {
        Rollback();
        return false;
    }
    committed_ = true;
    journal_.reset();
    // Left behind, the backups are cleaned up by the next run: the patch is in place.
    Finish(disk_, game_, JournalState{{}, {}, {}, true});
    return true;
}

bool InstallTransaction::Rollback() {
    if (!begun_) return true;  // nothing was changed
    if (committed_) return false;
    if (rolledBack_) return true;
    {
        std::lock_guard lock(mutex_);
        journal_.reset();
    }
    rolledBack_ = RecoverInterruptedInstall(game_, disk_) != Recovery::Failed;
    return rolledBack_;
}
