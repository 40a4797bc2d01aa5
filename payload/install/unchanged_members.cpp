/*
 * Decides which archive members can stay as they are on the disk. AlreadyThere narrows the members
 * by the record, then by a folder listing, and reads for a CRC-32 only the files that pass both.
 * It also fills the two key sets that InArchive and MayReplaceWhole answer from, so both answers
 * mean something only after it has run.
 */
#include "payload/install/unchanged_members.h"

#include <unordered_map>

#include "payload/extract/paths.h"

namespace {
// Every folder above `full`, up to and without the game folder, by PathKey.
void AddFoldersAbove(const Text& full, std::size_t gameFolderSize, std::unordered_set<Text>& keys) {
    Text path = full;
    for (;;) {
        path = ParentFolder(path);
        // With the game folder C:\Game (7 characters), C:\Game\data\a.pak adds C:\Game\data and
        // stops at C:\Game.
        if (path.size() <= gameFolderSize) return;
        // Holds because a key enters a set together with the folders above it; a caller that
        // inserts a key itself must add those too.
        if (!keys.insert(PathKey(path)).second) return;  // and all above it, already
    }
}
}  // namespace

UnchangedMembers::UnchangedMembers(StagingDisk& disk, PriorInstall& prior, Text fullFolder)
    : disk_(disk), prior_(prior), folder_(std::move(fullFolder)) {}

bool UnchangedMembers::InArchive(const Text& full) const { return inArchive_.count(PathKey(full)) != 0; }

bool UnchangedMembers::MayReplaceWhole(const Text& full) {
    return !aboveLeft_.count(PathKey(full)) && prior_.MayReplaceWhole(full);
}

std::vector<bool> UnchangedMembers::AlreadyThere(const std::vector<MemberAhead>& members) {
    shown_ = true;
    std::vector<bool> leave(members.size(), false);
    // Two members Windows takes for one path (two files, or a file and a folder) are
    // written, and refused, as ever.
    std::unordered_map<Text, std::size_t> uses;
    for (const MemberAhead& member : members) {
        if (member.full.empty()) continue;
        const Text key = PathKey(member.full);
        inArchive_.insert(key);
        AddFoldersAbove(member.full, folder_.size(), inArchive_);
        ++uses[key];
    }
    const InstallRecord* record = prior_.Record();
    // Without a record every member is written, but inArchive_ is complete by now.
    if (!record) return leave;

    // One listing per folder tells each file's kind and size.
    std::unordered_map<Text, ListedEntry> listed;  // PathKey -> entry
    std::unordered_set<Text> foldersListed;
    std::vector<std::size_t> candidates;
    std::vector<Text> paths;
    std::vector<const RecordedFile*> made;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const MemberAhead& member = members[i];
        if (member.full.empty() || member.folder || uses[PathKey(member.full)] != 1) continue;
        const RecordedFile* recorded = record->FindFile(RelativeTo(folder_, member.full));
        if (!recorded) continue;
        const Text parent = ParentFolder(member.full);
        if (foldersListed.insert(PathKey(parent)).second)
            for (ListedEntry& entry : disk_.ListEntries(parent)) {
                const Text key = PathKey(parent + L"\\" + entry.name);
                listed.emplace(key, std::move(entry));
            }
        const auto found = listed.find(PathKey(member.full));
        // A file missing from the listing or of another size is written without being read.
        if (found == listed.end() || found->second.folder || found->second.state.size != member.size) continue;
        // These three vectors grow together: one index c serves them and the checksums below.
        candidates.push_back(i);
        paths.push_back(member.full);
        made.push_back(recorded);
    }
    const std::vector<std::optional<std::uint32_t>> crcs = disk_.Crc32OfEach(paths);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const MemberAhead& member = members[candidates[c]];
        const ListedEntry& entry = listed.at(PathKey(member.full));
        prior_.NoteRead(member.full, crcs[c]);
        // A file that could not be read has no checksum and is written again.
        if (!crcs[c] || *crcs[c] != member.crc) continue;
        leave[candidates[c]] = true;
        RecordedFile file;
        file.path = made[c]->path;
        file.size = member.size;
        file.lastWrite = entry.state.lastWrite;
        file.crc = member.crc;
        // Carried over from the old record, or the new one would lose track of the original kept
        // for this file.
        file.kept = made[c]->kept;
        left_.push_back(std::move(file));
        AddFoldersAbove(member.full, folder_.size(), aboveLeft_);
    }
    return leave;
}
