/*
 * Keeps the whole disk in one sorted map, nodes_, from a folded full path to the name as made, its
 * content and its state. A call that changes something takes the lock, turns its path into a key,
 * asks Before whether it may go on, checks the rules that apply, then edits the map and moves the
 * time of the folder above through Touch. Holders, links and claims lie in tables of their own
 * under the same keys, so Rename has to carry holders and links along with the nodes. Output and
 * journal objects keep a key and look their node up again at each write. The mutex is recursive
 * because public calls use one another and the refuse hook may call back in.
 */
#include "payload/install/memory_disk.h"

#include <zlib.h>

#include "payload/extract/memory_file_system.h"
#include "payload/extract/paths.h"

namespace {

// The four operations named here leave the tree as it is, so they use up no step and cannot
// trigger a kill. They can still be refused, and they fail once the process has been killed.
bool Changes(MemoryDisk::Op op) {
    using Op = MemoryDisk::Op;
    return op != Op::Open && op != Op::CheckReplaceable && op != Op::ProbeNewFile && op != Op::Flush;
}

// Works on the key's text alone, so it also serves for an entry already erased. The key of C:\a\b
// gives that of C:\a, and "C:" has no backslash and gives an empty text.
Text ParentKey(const Text& key) {
    const std::size_t cut = key.rfind(L'\\');
    return cut == Text::npos ? Text() : key.substr(0, cut);
}
}  // namespace

class MemoryOutput final : public OutputFile {
public:
    // Keeps the key and not a pointer to the node, because a rename or a removal takes the node
    // out of the map. A later write then finds nothing under the key and fails. The path is kept
    // as given, for the refuse hook.
    MemoryOutput(MemoryDisk& disk, Text key, Text path) : disk_(disk), key_(std::move(key)), path_(std::move(path)) {}
    bool Write(const void* data, std::size_t size) override {
        std::lock_guard lock(disk_.mutex_);
        // Asked before anything is changed, so a refused write leaves both the bytes and the free
        // space as they were.
        if (const DiskError error = disk_.Before(MemoryDisk::Op::Write, path_); error != DiskError::None) {
            disk_.NoteError(error);
            return false;
        }
        MemoryDisk::Node* node = disk_.At(key_);
        if (!node) return false;
        // A write goes in whole or not at all. With 10 bytes free, a write of 11 fails and leaves
        // 10 free, while a write of 10 succeeds and leaves 0.
        if (size > disk_.freeBytes) {
            disk_.NoteError(DiskError::DiskFull);
            return false;
        }
        disk_.freeBytes -= size;
        node->entry.bytes.append(static_cast<const char*>(data), size);
        node->entry.lastWrite = disk_.Now();
        return true;
    }
    bool IsDiskFile() override { return true; }
    // The last write time is the one time this disk keeps, so others in the request have no
    // effect. A refusal here is returned but not noted for FirstError.
    bool SetTimes(const FileTimes& times) override {
        std::lock_guard lock(disk_.mutex_);
        if (disk_.Before(MemoryDisk::Op::SetTimes, path_) != DiskError::None) return false;
        MemoryDisk::Node* node = disk_.At(key_);
        if (!node) return false;
        if (times.lastWrite) node->entry.lastWrite = *times.lastWrite;
        return true;
    }

private:
    MemoryDisk& disk_;
    Text key_;
    Text path_;
};

class MemoryJournal final : public JournalFile {
public:
    MemoryJournal(MemoryDisk& disk, Text key, Text path) : disk_(disk), key_(std::move(key)), path_(std::move(path)) {}
    // Unlike an output's Write, this takes nothing from freeBytes and notes no error: the caller
    // learns of a failure from the false alone.
    bool Append(std::string_view bytes) override {
        std::lock_guard lock(disk_.mutex_);
        if (disk_.Before(MemoryDisk::Op::AppendJournal, path_) != DiskError::None) return false;
        MemoryDisk::Node* node = disk_.At(key_);
        if (!node) return false;
        node->entry.bytes.append(bytes);
        node->entry.lastWrite = disk_.Now();
        return true;
    }

private:
    MemoryDisk& disk_;
    Text key_;
    Text path_;
};

class MemoryClaim final : public HeldClaim {
public:
    MemoryClaim(MemoryDisk& disk, Text key) : disk_(disk), key_(std::move(key)) {}
    // Gives the folder free for the next ClaimFolder. It does not ask Before, so it works after a
    // kill as well. The disk must outlive the claim, since its mutex is locked here.
    ~MemoryClaim() override {
        std::lock_guard lock(disk_.mutex_);
        disk_.claims_.erase(key_);
    }

private:
    MemoryDisk& disk_;
    Text key_;
};

// The drive's root has to be there from the start: ParentIsFolder looks for "C:" when something is
// made directly under it, and nothing could be created without that node.
MemoryDisk::MemoryDisk() { nodes_[L"C:"] = Node{L"C:", Entry{true, {}, kAttrDirectory, kOldTime}, false}; }

// FullPath is not const in the interface but changes nothing in the disk, which is what makes the
// const_cast acceptable.
Text MemoryDisk::Full(const Text& path) const {
    Text full;
    static_cast<void>(const_cast<MemoryDisk*>(this)->FullPath(path, full));  // always made
    return full;
}

Text MemoryDisk::Key(const Text& path) const { return PathKey(Full(path)); }

MemoryDisk::Node* MemoryDisk::At(const Text& key) {
    const auto found = nodes_.find(key);
    return found == nodes_.end() ? nullptr : &found->second;
}

// A parent that is missing, is a file or is pending deletion fails alike, so callers report one
// error for all three.
bool MemoryDisk::ParentIsFolder(const Text& key) const {
    const auto parent = nodes_.find(ParentKey(key));
    return parent != nodes_.end() && parent->second.entry.folder && !parent->second.pendingDeletion;
}

// The clock moves on at each call, so two changes do not share a time and their order can be read
// from the times. It starts above kOldTime, which tells changed entries from those set up with the
// default time.
FileTime MemoryDisk::Now() { return now_ += 10'000'000; }

// Takes the key of the entry that changed, not of its folder. Only the folder directly above gets
// a new time, as on Windows, and nothing happens if that folder has no node.
void MemoryDisk::Touch(const Text& key) {
    if (Node* parent = At(ParentKey(key))) parent->entry.lastWrite = Now();
}

// Later errors are dropped, so the cause is not hidden by what follows from it. Restart clears it.
void MemoryDisk::NoteError(DiskError error) {
    if (firstError_ == DiskError::None) firstError_ = error;
}

// The order matters: a killed process no longer reaches the hook, and a call the hook refuses is
// not counted as a step.
DiskError MemoryDisk::Before(Op op, const Text& path, const Text& to) {
    if (killed_) return DiskError::Other;
    // A hook may itself call the disk. While it runs, such inner calls skip the hook, which would
    // otherwise call itself without end.
    if (refuse && !inHook_) {
        inHook_ = true;
        const DiskError error = refuse({op, path, to});
        inHook_ = false;
        if (error != DiskError::None) return error;
    }
    if (!Changes(op)) return DiskError::None;
    // With 5 steps made, KillAfter(2) sets killAt_ to 7. Two more changes go through and bring
    // steps_ to 7; the next one finds 7 >= 7, ends the process and changes nothing.
    if (steps_ >= killAt_) {
        killed_ = true;
        return DiskError::Other;
    }
    // Counted before the caller's own checks, so a change that then fails, such as creating a
    // folder that exists, has still used a step.
    ++steps_;
    return DiskError::None;
}

// The number is the link's place in the sorted set, with 0 for the main volume. It means something
// only in comparison with another number taken from the same set, as adding a link can shift it.
int MemoryDisk::VolumeOf(const Text& key) const {
    int volume = 0;
    for (const Text& other : otherVolumes_) {
        ++volume;
        // The backslash keeps C:\ab from being counted as inside a link at C:\a.
        if (key == other || key.starts_with(other + L"\\")) return volume;
    }
    return 0;
}

bool MemoryDisk::HeldWithoutDeleteSharing(const Text& key) const {
    const auto held = holders_.find(key);
    return held != holders_.end() && !held->second.sharesDelete;
}

// Looks strictly below the folder, since the prefix ends in a backslash; a hold on the folder's
// own key does not count here.
bool MemoryDisk::HoldsFileHeldWithoutDeleteSharing(const Text& folderKey) const {
    for (const auto& [key, holder] : holders_)
        if (!holder.sharesDelete && key.starts_with(folderKey + L"\\")) return true;
    return false;
}

// Setup.

void MemoryDisk::AddFolder(const Text& path, FileTime lastWrite) {
    std::lock_guard lock(mutex_);
    const Text full = Full(path);
    // Trailing separators are dropped so that the name is as long as its key. Tree and Rename rely
    // on that when they cut a name by the length of a key. An existing node is replaced, and the
    // parent's time stays as it was.
    nodes_[PathKey(full)] = Node{WithoutTrailingSeparators(full), Entry{true, {}, kAttrDirectory, lastWrite}, false};
}

void MemoryDisk::AddFile(const Text& path, std::string bytes, std::uint32_t attributes, FileTime lastWrite) {
    std::lock_guard lock(mutex_);
    const Text full = Full(path);
    nodes_[PathKey(full)] = Node{full, Entry{false, std::move(bytes), attributes, lastWrite}, false};
}

void MemoryDisk::AddArchive(const Text& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    // The bytes are stored twice: as a plain file in the tree, and in archives_, where OpenArchive
    // looks. This call gets a copy because the next line moves the original away.
    AddFile(path, bytes);
    archives_[Key(path)] = std::move(bytes);
}

void MemoryDisk::SetLastWrite(const Text& path, FileTime lastWrite) {
    std::lock_guard lock(mutex_);
    if (Node* node = At(Key(path))) node->entry.lastWrite = lastWrite;
}

void MemoryDisk::RemoveNow(const Text& path) {
    std::lock_guard lock(mutex_);
    const Text key = Key(path);
    // The parent's time moves as for a real deletion, but no step is counted and the hook is not
    // asked. Just the named node is erased, nothing beneath it.
    if (nodes_.erase(key)) Touch(key);
}

void MemoryDisk::Hold(const Text& path, bool sharesDelete) {
    std::lock_guard lock(mutex_);
    // A second hold on the same path replaces the first, so a single LetGo ends it. The path is
    // not checked for a file.
    holders_[Key(path)] = Holder{sharesDelete};
}

void MemoryDisk::LetGo(const Text& path) {
    std::lock_guard lock(mutex_);
    const Text key = Key(path);
    holders_.erase(key);
    // Completes a deletion that RemoveFile left pending. The folder's time moves now, when the
    // name really goes, and not when the deletion was asked for.
    if (Node* node = At(key); node && node->pendingDeletion) {
        nodes_.erase(key);
        Touch(key);
    }
}

void MemoryDisk::OnOtherVolume(const Text& folder) {
    std::lock_guard lock(mutex_);
    otherVolumes_.insert(Key(folder));
}

void MemoryDisk::KillAfter(std::size_t steps) {
    std::lock_guard lock(mutex_);
    // Counted from the steps already made, so KillAfter(0) ends the process at the very next
    // change.
    killAt_ = steps_ + steps;
}

bool MemoryDisk::Killed() const {
    std::lock_guard lock(mutex_);
    return killed_;
}

// The nodes, holders, pending deletions, clock and step count carry over to the next run. killAt_
// has to be reset as well, or the first change would end the new process at once.
void MemoryDisk::Restart() {
    std::lock_guard lock(mutex_);
    killed_ = false;
    killAt_ = SIZE_MAX;
    claims_.clear();  // Windows lets go of a killed process's mutex
    firstError_ = DiskError::None;
}

std::size_t MemoryDisk::Steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

std::map<Text, MemoryDisk::Entry> MemoryDisk::Tree(const Text& folder) const {
    std::lock_guard lock(mutex_);
    const Text key = Key(folder);
    std::map<Text, Entry> tree;
    // Matching uses the folded keys, while the result is cut from the names and keeps their letter
    // case. For C:\Game, 7 characters, the name C:\Game\Data\a.txt is cut from position 8 and
    // gives Data\a.txt. Names pending deletion are included.
    for (const auto& [path, node] : nodes_) {
        if (path == key) tree[L""] = node.entry;
        else if (path.starts_with(key + L"\\")) tree[node.name.substr(key.size() + 1)] = node.entry;
    }
    return tree;
}

// The pointer leads into the map and outlives the lock. It holds while the node stays in place, so
// it must not be used after the entry is removed or renamed.
const MemoryDisk::Entry* MemoryDisk::Find(const Text& path) const {
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(Key(path));
    return found == nodes_.end() || found->second.pendingDeletion ? nullptr : &found->second.entry;
}

bool MemoryDisk::Claimed(const Text& folder) const {
    std::lock_guard lock(mutex_);
    return claims_.count(Key(folder)) != 0;
}

// FileSystem.

bool MemoryDisk::Exists(const Text& path) {
    std::lock_guard lock(mutex_);
    const Node* node = At(Key(path));
    if (!node || node->pendingDeletion) return false;
    return !(!path.empty() && IsSeparator(path.back())) || node->entry.folder;
}

bool MemoryDisk::CreateFolder(const Text& path) {
    std::lock_guard lock(mutex_);
    const Text key = Key(path);
    if (const DiskError error = Before(Op::CreateFolder, path); error != DiskError::None) {
        NoteError(error);
        return false;
    }
    // The name is taken whether a file or a folder has it. One pending deletion answers access
    // denied, as Windows does, so a caller can tell it from an ordinary existing entry.
    if (nodes_.count(key)) {
        NoteError(nodes_.at(key).pendingDeletion ? DiskError::AccessDenied : DiskError::AlreadyExists);
        return false;
    }
    if (!ParentIsFolder(key)) {
        NoteError(DiskError::PathNotFound);
        return false;
    }
    const Text full = Full(path);
    nodes_[key] = Node{WithoutTrailingSeparators(full), Entry{true, {}, kAttrDirectory, Now()}, false};
    Touch(key);
    return true;
}

bool MemoryDisk::SetAttributes(const Text& path, std::uint32_t attributes) {
    std::lock_guard lock(mutex_);
    if (Before(Op::SetAttributes, path) != DiskError::None) return false;
    Node* node = At(Key(path));
    if (!node || node->pendingDeletion) return false;
    // kAttrNormal stands for no attributes and is stored as 0, so the entry compares equal to one
    // made without any. A folder keeps its directory bit whatever is asked.
    node->entry.attributes = (attributes == kAttrNormal ? 0 : attributes) | (node->entry.folder ? kAttrDirectory : 0);
    return true;
}

std::unique_ptr<OutputFile> MemoryDisk::CreateOutput(const Text& path, std::uint32_t attributes) {
    std::lock_guard lock(mutex_);
    const Text key = Key(path);
    if (const DiskError error = Before(Op::CreateFile, path); error != DiskError::None) {
        NoteError(error);
        return nullptr;
    }
    // A path that ends in a separator cannot name a file, so it fails in the same way as a missing
    // parent folder.
    if (path.empty() || IsSeparator(path.back()) || !ParentIsFolder(key)) {
        NoteError(DiskError::PathNotFound);
        return nullptr;
    }
    if (Node* node = At(key)) {
        const std::uint32_t old = node->entry.attributes;
        // Windows refuses to replace a read-only file, or a hidden or system one unless
        // the new attributes keep those bits; and a name pending deletion.
        if (node->entry.folder || node->pendingDeletion || (old & kAttrReadOnly) ||
            ((old & kAttrHidden) && !(attributes & kAttrHidden)) || ((old & kAttrSystem) && !(attributes & kAttrSystem))) {
            NoteError(DiskError::AccessDenied);
            return nullptr;
        }
        // Sharing deletion does not allow the content to be overwritten, so a holder of either
        // kind blocks the replacement.
        if (holders_.count(key)) {
            NoteError(DiskError::InUse);
            return nullptr;
        }
    }
    const Text full = Full(path);
    // The old node is replaced whole: its bytes are dropped and its attributes are not merged with
    // the new ones. Its size is not given back to freeBytes.
    nodes_[key] = Node{full, Entry{false, {}, attributes == kAttrNormal ? 0 : attributes, Now()}, false};
    Touch(key);
    return std::make_unique<MemoryOutput>(*this, key, path);
}

// LongPathForm puts four characters before a long drive path. They are cut here so that both
// spellings lead to the same key and node. No refusal is asked, because Key depends on this in the
// other calls.
bool MemoryDisk::FullPath(const Text& path, Text& full) {
    // The long form names the same file: this disk keeps drive paths only.
    full = FullDrivePath(path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path, currentDirectory);
    return true;
}

std::unique_ptr<ArchiveSource> MemoryDisk::OpenArchive(const Text& path) {
    std::lock_guard lock(mutex_);
    // Finds what AddArchive stored; another file in the tree gives null, with no error noted.
    const auto found = archives_.find(Key(path));
    if (found == archives_.end()) return nullptr;
    return ArchiveInMemory(found->second);
}

DiskError MemoryDisk::FirstError() const {
    std::lock_guard lock(mutex_);
    return firstError_;
}

// StagingDisk.

std::unique_ptr<HeldClaim> MemoryDisk::ClaimFolder(const Text& folder) {
    std::lock_guard lock(mutex_);
    const Text key = Key(folder);
    // insert reports false when the key is already there, which makes a second claim fail until
    // the first is destroyed or Restart clears it. The folder itself need not exist.
    if (!claims_.insert(key).second) return nullptr;
    return std::make_unique<MemoryClaim>(*this, key);
}

// Answers whether a new file could be made without making one, so the folder's time does not move
// and no step is used.
DiskError MemoryDisk::ProbeNewFile(const Text& path) {
    std::lock_guard lock(mutex_);
    if (const DiskError error = Before(Op::ProbeNewFile, path); error != DiskError::None) return error;
    const Text key = Key(path);
    if (!ParentIsFolder(key)) return DiskError::PathNotFound;
    return nodes_.count(key) ? DiskError::AlreadyExists : DiskError::None;
}

// All checks come before the first change, so a refused rename leaves the tree, the holders and
// the links untouched.
DiskError MemoryDisk::Rename(const Text& from, const Text& to) {
    std::lock_guard lock(mutex_);
    if (const DiskError error = Before(Op::Rename, from, to); error != DiskError::None) return error;
    const Text fromKey = Key(from), toKey = Key(to);
    Node* node = At(fromKey);
    if (!node || node->pendingDeletion) return node ? DiskError::AccessDenied : DiskError::PathNotFound;
    if (!ParentIsFolder(toKey)) return DiskError::PathNotFound;
    if (const Node* there = At(toKey)) return there->pendingDeletion ? DiskError::AccessDenied : DiskError::AlreadyExists;
    // A link itself lies where it is listed, and moves as any entry there; what is inside
    // it lies on its own volume.
    const int fromVolume = otherVolumes_.count(fromKey) ? VolumeOf(ParentKey(fromKey)) : VolumeOf(fromKey);
    // With a link at C:\L, moving C:\L to C:\M compares the volumes of the two parents, 0 and 0,
    // and goes on. Moving C:\L\a to C:\b compares 1 with 0 and fails.
    if (fromVolume != VolumeOf(ParentKey(toKey))) return DiskError::Other;  // not the same device
    if (node->entry.folder ? HoldsFileHeldWithoutDeleteSharing(fromKey) : HeldWithoutDeleteSharing(fromKey))
        return node->entry.folder ? DiskError::AccessDenied : DiskError::InUse;
    // The node and everything under it take the new name; the holders follow their files.
    const Text fullTo = WithoutTrailingSeparators(Full(to));
    // A map's key cannot be changed in place, so the nodes are first taken out and then put back
    // under their new keys.
    std::vector<std::pair<Text, Node>> moved;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (it->first == fromKey || it->first.starts_with(fromKey + L"\\")) {
            Node taken = std::move(it->second);
            // Renaming C:\Old to C:\New, the key of C:\Old\Sub\a.txt leaves a rest of 10
            // characters. The last 10 of the name, \Sub\a.txt in its own letter case, are put
            // after C:\New. For the renamed entry itself the rest is empty and the name is just
            // the target.
            const Text rest = it->first.substr(fromKey.size());
            taken.name = fullTo + taken.name.substr(taken.name.size() - rest.size());
            moved.emplace_back(toKey + rest, std::move(taken));
            it = nodes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, moving] : moved) nodes_[key] = std::move(moving);
    // Rebuilt for the same reason as the nodes. After a rename, LetGo must be given the new path,
    // as the hold is now listed there.
    std::map<Text, Holder> holders;
    for (const auto& [key, holder] : holders_) {
        const bool under = key == fromKey || key.starts_with(fromKey + L"\\");
        holders[under ? toKey + key.substr(fromKey.size()) : key] = holder;
    }
    holders_ = std::move(holders);
    // A link that moved, or that lies in a moved folder, stays a link under its new path.
    std::set<Text> volumes;
    for (const Text& key : otherVolumes_) {
        const bool under = key == fromKey || key.starts_with(fromKey + L"\\");
        volumes.insert(under ? toKey + key.substr(fromKey.size()) : key);
    }
    otherVolumes_ = std::move(volumes);
    // Both folders changed, the one that lost the entry and the one that gained it. The moved
    // entry keeps its own write time.
    Touch(fromKey);
    Touch(toKey);
    return DiskError::None;
}

bool MemoryDisk::RemoveFile(const Text& path) {
    std::lock_guard lock(mutex_);
    const Text key = Key(path);
    Node* node = At(key);
    // A file that is already gone counts as removed, without a step or a refusal, so a clean-up
    // can be repeated after an interrupted run.
    if (!node) return true;
    if (node->pendingDeletion) return false;  // the name stays till let go
    if (node->entry.folder) return false;
    if (Before(Op::RemoveFile, path) != DiskError::None) return false;
    // Three outcomes follow: a holder that does not share deletion blocks it, one that shares it
    // leaves the name pending, and without a holder the file goes at once. The pending case
    // returns false because the name is still taken.
    const auto held = holders_.find(key);
    if (held != holders_.end() && !held->second.sharesDelete) return false;
    if (held != holders_.end()) {
        // Windows says done; the name stays till the holder lets go.
        node->pendingDeletion = true;
        return false;
    }
    nodes_.erase(key);
    Touch(key);
    return true;
}

bool MemoryDisk::RemoveFolder(const Text& path) {
    std::lock_guard lock(mutex_);
    const Text key = Key(path);
    Node* node = At(key);
    // As with RemoveFile, a missing folder is a success and uses no step.
    if (!node) return true;
    if (!node->entry.folder) return false;
    if (Before(Op::RemoveFolder, path) != DiskError::None) return false;
    const auto next = nodes_.upper_bound(key);
    if (next != nodes_.end() && next->first.starts_with(key + L"\\")) return false;  // not empty
    nodes_.erase(key);
    Touch(key);
    return true;
}

bool MemoryDisk::IsFile(const Text& path) {
    std::lock_guard lock(mutex_);
    const Node* node = At(Key(path));
    // A name pending deletion answers access denied to the attribute call.
    return node && !node->pendingDeletion && !node->entry.folder;
}

bool MemoryDisk::IsFolder(const Text& path) {
    std::lock_guard lock(mutex_);
    const Node* node = At(Key(path));
    return node && !node->pendingDeletion && node->entry.folder;
}

// Includes names pending deletion, for which Exists, IsFile and IsFolder answer false. This is how
// a caller can see that a name is still taken.
bool MemoryDisk::Listed(const Text& path) {
    std::lock_guard lock(mutex_);
    return At(Key(path)) != nullptr;
}

// True for the link itself, not for what lies inside it.
bool MemoryDisk::IsLink(const Text& path) {
    std::lock_guard lock(mutex_);
    return otherVolumes_.count(Key(path)) != 0;
}

// A link counts here as part of the volume it leads to, unlike in Rename, where the link itself
// belongs to its parent's volume. So a link at C:\L and a plain folder C:\Game are not on the same
// volume.
bool MemoryDisk::OnSameVolume(const Text& folder, const Text& other) {
    std::lock_guard lock(mutex_);
    return VolumeOf(Key(folder)) == VolumeOf(Key(other));
}

DiskError MemoryDisk::CheckReplaceable(const Text& path) {
    std::lock_guard lock(mutex_);
    if (const DiskError error = Before(Op::CheckReplaceable, path); error != DiskError::None) return error;
    const Text key = Key(path);
    const Node* node = At(key);
    // Nothing there means nothing stands in the way. A holder that shares deletion does not
    // either, since the file can still be moved aside.
    if (!node) return DiskError::None;
    if (node->entry.folder || node->pendingDeletion) return DiskError::AccessDenied;
    return HeldWithoutDeleteSharing(key) ? DiskError::InUse : DiskError::None;
}

std::optional<FileTime> MemoryDisk::FolderWriteTime(const Text& path) {
    std::lock_guard lock(mutex_);
    const Node* node = At(Key(path));
    if (!node || node->pendingDeletion) return std::nullopt;
    return node->entry.lastWrite;
}

// Must come after the last change inside the folder, because the next Touch would overwrite the
// time again. A refusal is silent, as nothing is returned.
void MemoryDisk::SetFolderWriteTime(const Text& path, FileTime time) {
    std::lock_guard lock(mutex_);
    if (Before(Op::SetFolderTime, path) != DiskError::None) return;
    if (Node* node = At(Key(path)); node && node->entry.folder) node->entry.lastWrite = time;
}

std::vector<Text> MemoryDisk::List(const Text& folder) {
    std::vector<Text> names;
    for (ListedEntry& entry : ListEntries(folder)) names.push_back(std::move(entry.name));
    return names;
}

std::vector<ListedEntry> MemoryDisk::ListEntries(const Text& folder) {
    std::lock_guard lock(mutex_);
    const Text key = Key(folder);
    std::vector<ListedEntry> entries;
    const Node* self = At(key);
    // A missing folder and a file both give an empty list, which a caller cannot tell from an
    // empty folder.
    if (!self || !self->entry.folder) return entries;
    const Text prefix = key + L"\\";
    // Keys with the same prefix stand together in the sorted map, so the loop can stop at the
    // first one without it. Starting from the prefix with its backslash passes over siblings such
    // as C:\a.txt when C:\a is listed.
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
        if (it->first.find(L'\\', prefix.size()) != Text::npos) continue;  // deeper
        const Node& node = it->second;
        // Taken from the name and not the key, so the listing shows the letter case the entry was
        // made with.
        const Text name = node.name.substr(node.name.rfind(L'\\') + 1);
        entries.push_back({name, node.entry.folder,
                           node.entry.folder ? FileState{} : FileState{node.entry.bytes.size(), node.entry.lastWrite},
                           otherVolumes_.count(it->first) != 0});
    }
    return entries;
}

std::unique_ptr<JournalFile> MemoryDisk::CreateJournal(const Text& path) {
    std::lock_guard lock(mutex_);
    if (Before(Op::CreateJournal, path) != DiskError::None) return nullptr;
    const Text key = Key(path);
    if (!ParentIsFolder(key)) return nullptr;
    // An existing file is replaced by an empty journal, but not while another program holds it,
    // whether or not that holder shares deletion.
    if (const Node* node = At(key); node && (node->entry.folder || node->pendingDeletion || holders_.count(key)))
        return nullptr;
    const Text full = Full(path);
    nodes_[key] = Node{full, Entry{false, {}, 0, Now()}, false};
    Touch(key);
    return std::make_unique<MemoryJournal>(*this, key, path);
}

// Hands out a copy, which later changes to the file do not affect. Opening is not a step, yet it
// fails after a kill.
std::optional<std::string> MemoryDisk::ReadWhole(const Text& path) {
    std::lock_guard lock(mutex_);
    if (Before(Op::Open, path) != DiskError::None) return std::nullopt;
    const Node* node = At(Key(path));
    if (!node || node->entry.folder || node->pendingDeletion) return std::nullopt;
    return node->entry.bytes;
}

// Written bytes are in the node already, so there is nothing to flush. The call is there to be
// refused and to answer for a file that is missing or pending deletion.
DiskError MemoryDisk::FlushFile(const Text& path) {
    std::lock_guard lock(mutex_);
    if (const DiskError error = Before(Op::Flush, path); error != DiskError::None) return error;
    const Node* node = At(Key(path));
    if (!node || node->entry.folder) return DiskError::PathNotFound;
    return node->pendingDeletion ? DiskError::AccessDenied : DiskError::None;
}

// Asks no refusal, so it also answers after a kill, unlike ReadWhole and Crc32Of.
std::optional<FileState> MemoryDisk::StateOf(const Text& path) {
    std::lock_guard lock(mutex_);
    const Node* node = At(Key(path));
    if (!node || node->entry.folder || node->pendingDeletion) return std::nullopt;
    return FileState{node->entry.bytes.size(), node->entry.lastWrite};
}

std::optional<std::uint32_t> MemoryDisk::Crc32Of(const Text& path) {
    std::lock_guard lock(mutex_);
    if (Before(Op::Open, path) != DiskError::None) return std::nullopt;
    const Node* node = At(Key(path));
    if (!node || node->entry.folder || node->pendingDeletion) return std::nullopt;
    const std::string& bytes = node->entry.bytes;
    // The inner call gives zlib's starting value, and the outer one runs it over the bytes. An
    // empty file gives 0.
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The size counts only when the error is None; a failure carries 0. A folder answers path not
// found, the same as a missing file.
OpenedFile MemoryDisk::OpenToRead(const Text& path) {
    std::lock_guard lock(mutex_);
    if (const DiskError error = Before(Op::Open, path); error != DiskError::None) return {error, 0};
    const Node* node = At(Key(path));
    if (!node || node->entry.folder) return {DiskError::PathNotFound, 0};
    if (node->pendingDeletion) return {DiskError::AccessDenied, 0};
    return {DiskError::None, node->entry.bytes.size()};
}
