#include "payload/install/staging_file_system.h"

#include <zlib.h>

#include <algorithm>

#include "payload/extract/paths.h"
#include "payload/install/other_drive.h"

namespace {

// What StagingFolderFor notes of a folder that no staging folder can serve: no full path.
const Text kUnreachable = L"|";

// A last level that CreateDirectory takes as it is: a staged folder must not succeed
// where the plain call would have failed.
bool IsPlainLevel(const Text& full) {
    const std::size_t cut = full.find_last_of(L"\\/");
    const Text level = cut == Text::npos ? full : full.substr(cut + 1);
    if (level.empty() || level.back() == L'.' || level.back() == L' ') return false;
    for (const wchar_t c : level)
        if (c < 32 || Text(L"<>:\"|?*").find(c) != Text::npos) return false;
    return true;
}

// A last-write time that every file system Windows writes to keeps exactly as it is
// set: FAT keeps them to two seconds, and the archive's DOS times always fall on them.
bool KeptAsSet(FileTime time) {
    constexpr FileTime kTwoSeconds = 20'000'000;  // in 100 ns
    return time % kTwoSeconds == 0;
}
}  // namespace

// Passes everything on, and notes the CRC-32 its writer found it whole with, and the
// state it leaves the file in where that is certain: every byte written from the
// start, then a last-write time set, which closing the file does not change (Windows
// updates it on close only where no program has set it). The commit then need not
// ask the disk for each file.
class NotedOutput final : public OutputFile {
public:
    NotedOutput(std::unique_ptr<OutputFile> inner, StagingFileSystem& staging, std::size_t index)
        : inner_(std::move(inner)), staging_(staging), index_(index) {}
    bool Write(const void* data, std::size_t size) override {
        setTime_.reset();  // a write after the times leaves the close to change them
        if (!inner_->Write(data, size)) {
            staging_.NoteIfBlocked(staging_.written_[index_].finalPath);
            return false;
        }
        bytes_ += size;
        return true;
    }
    bool IsDiskFile() override { return inner_->IsDiskFile(); }
    bool SetTimes(const FileTimes& times) override {
        const bool set = inner_->SetTimes(times);
        if (set && times.lastWrite && KeptAsSet(*times.lastWrite))
            setTime_ = times.lastWrite;
        else
            setTime_.reset();
        return set;
    }
    bool ClearAttributes() override { return inner_->ClearAttributes(); }
    void Verified(std::uint32_t crc) override {
        WrittenFile& file = staging_.written_[index_];
        file.crc = crc;
        if (setTime_) file.state = FileState{bytes_, *setTime_};
    }

private:
    std::unique_ptr<OutputFile> inner_;
    StagingFileSystem& staging_;
    std::size_t index_;
    std::uint64_t bytes_ = 0;
    std::optional<FileTime> setTime_;
};

StagingFileSystem::StagingFileSystem(FileSystem& inner, StagingDisk& disk, StagingLog& log, WholeFolderPolicy& policy,
                                     Text stagingFolder)
    : inner_(inner),
      disk_(disk),
      log_(log),
      policy_(policy),
      folder_(std::move(stagingFolder)),
      gamePrefix_(WithTrailingBackslash(ParentFolder(folder_))) {}

bool StagingFileSystem::CreateStagingFolder() { return inner_.CreateFolder(folder_); }

void StagingFileSystem::NoteError(DiskError error, const Text& path) {
    if (problem_) return;
    problem_ = {CauseOf(error), path};
    firstError_ = error;
}

void StagingFileSystem::NoteProblem(Cause cause, const Text& path) {
    if (problem_) return;
    problem_ = {cause, path};
    firstError_ = DiskError::AlreadyExists;
}

void StagingFileSystem::NoteIfBlocked(const Text& path) {
    if (inner_.FirstError() == DiskError::Blocked) NoteError(DiskError::Blocked, path);
}

Problem StagingFileSystem::FirstProblem() const {
    if (problem_) return problem_;
    const DiskError inner = inner_.FirstError();
    if (inner == DiskError::None) return {};
    return {CauseOf(inner), {}};
}

const StagedFile* StagingFileSystem::Lookup(const Text& path, Text* full, Text* key) {
    Text resolved;
    if (!inner_.FullPath(WithoutTrailingSeparators(path), resolved)) return nullptr;
    Text resolvedKey = PathKey(resolved);
    const StagedFile* file = StagedAtKey(resolvedKey);
    if (full) *full = std::move(resolved);
    if (key) *key = std::move(resolvedKey);
    return file;
}

const StagedFile* StagingFileSystem::StagedAtKey(std::wstring_view key) const {
    if (staged_.empty()) return nullptr;
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : &staged_[found->second];
}

bool StagingFileSystem::InStagedFolder(const Text& full, std::wstring_view key, Text& staged) const {
    if (folders_.empty()) return false;
    for (;;) {
        const auto found = foldersByKey_.find(key);
        if (found != foldersByKey_.end()) {
            staged = folders_[found->second].stagedPath + full.substr(key.size());
            return true;
        }
        const std::size_t cut = key.find_last_of(L"\\/");
        if (cut == std::wstring_view::npos || cut == 0) return false;
        key = key.substr(0, cut);
    }
}

const Text* StagingFileSystem::StagingFolderFor(const Text& folder) {
    const auto [at, added] = otherDrive_.try_emplace(PathKey(folder));
    if (added) {
        at->second = FolderOnOtherDrive(disk_, WithoutTrailingSeparators(gamePrefix_), folder);
        // A folder below on a volume of its own again would need one more: not made.
        if (!at->second.empty() && !disk_.OnSameVolume(at->second, folder)) {
            NoteProblem(Cause::OtherDrive, at->second);
            at->second = kUnreachable;
        }
    }
    if (at->second.empty()) return &folder_;
    if (at->second == kUnreachable) return nullptr;
    const Text& moved = at->second;
    const auto [own, first] = stagingElsewhere_.try_emplace(PathKey(moved));
    if (first) {
        const Text staging = StagingFolderPath(moved);
        if (log_.StagingFolderAboutToBeMadeIn(moved) && inner_.CreateFolder(staging)) own->second = staging;
    }
    if (own->second.empty()) {
        NoteProblem(Cause::OtherDrive, moved);
        return nullptr;
    }
    return &own->second;
}

bool StagingFileSystem::BucketReady(const Text& staging, std::uint32_t id) {
    std::vector<bool>& made = bucketsMade_[staging];
    const std::uint32_t bucket = id / kStagedPerBucket;
    if (bucket < made.size() && made[bucket]) return true;
    if (!inner_.CreateFolder(StagedBucket(staging, id))) return false;
    if (made.size() <= bucket) made.resize(bucket + 1);
    made[bucket] = true;
    return true;
}

bool StagingFileSystem::StageFolder(const Text& full, bool& staged) {
    staged = false;
    if (full.size() >= kMaxFolderPath || !IsPlainLevel(full)) return false;
    const Text parent = ParentFolder(full);
    if (parent.empty() || !disk_.IsFolder(parent) || inner_.Exists(full)) return false;
    staged = true;
    // Renamed into place from a staging folder on the volume it goes to.
    const Text* staging = StagingFolderFor(parent);
    if (!staging) return false;
    StagedFile folder;
    folder.id = static_cast<std::uint32_t>(folders_.size());
    folder.finalPath = full;
    folder.stagedPath = StagedFolderName(*staging, folder.id);
    folder.stagingFolder = *staging;
    if (!inner_.CreateFolder(folder.stagedPath)) return false;
    foldersByKey_.emplace(PathKey(full), folders_.size());
    folders_.push_back(std::move(folder));
    return true;
}

bool StagingFileSystem::GoesWhole(const Text& level, const Text& key) {
    const auto [at, added] = goesWhole_.try_emplace(key, false);
    if (added) at->second = disk_.IsFolder(level) && policy_.MayReplaceWhole(level);
    return at->second;
}

std::size_t StagingFileSystem::ReplacementPending(const Text& path, bool asFolder) {
    if (!IsInsideFolder(path, gamePrefix_, false)) return 0;
    for (std::size_t end = gamePrefix_.size(); end <= path.size(); ++end) {
        if (end < path.size() && !IsSeparator(path[end])) continue;
        if (end == path.size() && !asFolder) return 0;
        const Text level = path.substr(0, end);
        const Text key = PathKey(level);
        if (foldersByKey_.count(key) || byKey_.count(key)) return 0;  // staged already, all below with it
        if (GoesWhole(level, key)) return end;
    }
    return 0;
}

void StagingFileSystem::StageReplacementsAbove(const Text& full, bool asFolder) {
    const Text path = WithoutTrailingSeparators(full);
    if (!asFolder) {
        const std::size_t cut = path.find_last_of(L"\\/");
        const std::wstring_view folder = std::wstring_view(path).substr(0, cut == Text::npos ? 0 : cut);
        if (!folder.empty() && folder == aboveLastFile_) return;
        aboveLastFile_ = folder;
    }
    const std::size_t end = ReplacementPending(path, asFolder);
    if (end == 0) return;
    StagedFile folder;
    folder.id = static_cast<std::uint32_t>(folders_.size());
    folder.finalPath = path.substr(0, end);
    folder.stagedPath = StagedFolderName(folder_, folder.id);
    folder.stagingFolder = folder_;  // only a folder on the game folder's volume goes whole
    folder.replaces = true;
    const Text key = PathKey(folder.finalPath);
    // Not made: its files go in one by one instead, as they would have.
    if (!inner_.CreateFolder(folder.stagedPath)) {
        goesWhole_[key] = false;
        return;
    }
    foldersByKey_.emplace(key, folders_.size());
    folders_.push_back(std::move(folder));
}

bool StagingFileSystem::Exists(const Text& path) {
    Text full;
    if (path.empty() || !inner_.FullPath(WithoutTrailingSeparators(path), full)) return inner_.Exists(path);
    // A folder that goes whole is staged once something is written into it; until then
    // it is seen as the new, empty folder it will be.
    if (const std::size_t pending = ReplacementPending(full, IsSeparator(path.back())); pending != 0)
        return pending == full.size();
    if (!staged_.empty() || !folders_.empty()) {
        const Text key = PathKey(full);
        // A staged file is there for the walk, as a file: "name\" still names nothing.
        if (StagedAtKey(key)) return !IsSeparator(path.back());
        Text staged;
        if (InStagedFolder(full, key, staged)) {
            if (IsSeparator(path.back())) staged += L'\\';
            return inner_.Exists(staged);
        }
    }
    return inner_.Exists(path);
}

bool StagingFileSystem::CreateFolder(const Text& path) {
    Text full;
    Text key;
    if (Lookup(path, &full, &key)) {
        NoteProblem(Cause::SameFileTwice, WithoutTrailingSeparators(full));  // a member file of that name
        return false;
    }
    if (!full.empty()) {
        full = WithoutTrailingSeparators(full);
        StageReplacementsAbove(full, true);
        Text inside;
        if (InStagedFolder(full, key, inside)) {
            if (full.size() >= kMaxFolderPath) {
                NoteError(DiskError::NameTooLong);
                return false;
            }
            if (!inner_.CreateFolder(inside)) return false;
            foldersInStaged_.push_back(full);
            return true;
        }
        bool staged = false;
        const bool made = StageFolder(full, staged);
        if (staged) return made;
    }
    if (full.empty()) return inner_.CreateFolder(path);  // fails as the plain walk would
    // The walk saw it as inside a folder going whole, whose staging then failed: its
    // files go in one by one, into the folder that is there.
    if (disk_.IsFolder(full)) return true;
    if (!log_.FolderAboutToBeCreated(full)) return false;
    if (!inner_.CreateFolder(path)) {
        log_.FolderNotCreated(full);
        if (disk_.IsFile(full)) NoteProblem(Cause::FileInTheWay, full);
        return false;
    }
    return true;
}

bool StagingFileSystem::SetAttributes(const Text& path, std::uint32_t attributes) {
    Text staged;
    Text full;
    Text key;
    if (const StagedFile* file = Lookup(path, &full, &key)) {
        staged = file->stagedPath;
    } else {
        if (full.empty()) return false;
        StageReplacementsAbove(full, false);
        if (!InStagedFolder(full, key, staged)) return false;  // the game's own files stay as they are until the commit
    }
    return inner_.SetAttributes(staged, attributes);
}

std::unique_ptr<OutputFile> StagingFileSystem::CreateOutput(const Text& path, std::uint32_t attributes) {
    Text full;
    Text key;
    if (const StagedFile* again = Lookup(path, &full, &key)) {
        if (refuseRepeats_) {
            NoteProblem(Cause::SameFileTwice, full);
            return nullptr;
        }
        const Text stagedPath = again->stagedPath;
        return Noted(inner_.CreateOutput(stagedPath, attributes), full, key, stagedPath);
    }
    if (full.empty() || full.size() >= kMaxPath) {
        NoteError(DiskError::NameTooLong, full);
        return nullptr;
    }
    // In a new folder nothing of the game's can be in the way: written under its own name.
    StageReplacementsAbove(full, false);
    Text inside;
    if (InStagedFolder(full, key, inside)) {
        auto output = inner_.CreateOutput(inside, attributes);
        return Noted(std::move(output), std::move(full), key, std::move(inside));
    }
    // Refused now for what the plain write would have refused, so the walk ends at the
    // same member: a missing folder, a folder of that name, a file in use.
    const Text parent = ParentFolder(full);
    if (parent.empty() || !disk_.IsFolder(parent)) {
        if (!parent.empty() && disk_.IsFile(WithoutTrailingSeparators(parent)))
            NoteProblem(Cause::FileInTheWay, WithoutTrailingSeparators(parent));
        else
            NoteError(DiskError::PathNotFound, full);
        return nullptr;
    }
    if (disk_.IsFolder(full)) {
        NoteProblem(Cause::FolderInTheWay, full);
        return nullptr;
    }
    const Text* staging = StagingFolderFor(parent);
    if (!staging) return nullptr;
    if (const DiskError error = disk_.CheckReplaceable(full); error != DiskError::None) {
        NoteError(error, full);
        return nullptr;
    }
    StagedFile file;
    file.id = static_cast<std::uint32_t>(staged_.size());
    file.finalPath = full;
    file.stagedPath = StagedName(*staging, file.id);
    file.stagingFolder = *staging;
    if (!BucketReady(*staging, file.id)) return nullptr;
    auto output = inner_.CreateOutput(file.stagedPath, attributes);
    if (!output) {
        NoteIfBlocked(full);
        return nullptr;
    }
    byKey_.emplace(key, staged_.size());
    staged_.push_back(std::move(file));
    return Noted(std::move(output), std::move(full), key, staged_.back().stagedPath);
}

std::unique_ptr<OutputFile> StagingFileSystem::Noted(std::unique_ptr<OutputFile> output, Text full, const Text& key,
                                                     Text stagedPath) {
    if (!output) {
        NoteIfBlocked(full);
        return output;
    }
    const auto [at, added] = writtenByKey_.emplace(key, written_.size());
    if (added) written_.push_back({std::move(full), std::move(stagedPath), std::nullopt});
    written_[at->second].crc.reset();  // written again: whole only once its writer says so
    written_[at->second].state.reset();
    return std::make_unique<NotedOutput>(std::move(output), *this, at->second);
}

bool StagingFileSystem::StageBytes(const Text& path, std::span<const unsigned char> bytes) {
    const auto output = CreateOutput(path, kAttrNormal);
    if (!output) return false;
    for (std::size_t done = 0; done < bytes.size(); done += kPieceSize) {
        if (!output->Write(bytes.data() + done, std::min(kPieceSize, bytes.size() - done))) return false;
    }
    output->Verified(static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
    return true;
}
