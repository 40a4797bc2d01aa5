/*
 * Imitates a Windows disk with a map from normalised path to node, so that different spellings of
 * a path meet at one entry. Calls that change something are logged before their outcome is
 * decided, so failed attempts show up too. An open output file writes straight into its node. One
 * mutex guards nodes, archives and log, but the Add functions do not take it and must be finished
 * before the walk starts.
 */
#include "payload/extract/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/path_rules.h"

namespace {
std::string Narrow(const Text& text) { return ToUtf8(text); }

// Keeps no read position and never changes its bytes, so two threads may read at once.
class MemorySource final : public ArchiveSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        // Must precede the subtraction below, which would wrap for an offset past the end. With 10
        // bytes, a read of 4 at offset 8 returns 2, and one at offset 10 returns 0.
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, n);
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::string bytes_;
};
}  // namespace

std::unique_ptr<ArchiveSource> ArchiveInMemory(std::string bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

// Holds the node's key, and a reference to the file system, which must outlive it. ClearAttributes
// keeps its default answer of false, so MemberWriter resets attributes by path and the log shows
// that after the close.
class MemoryOutputFile final : public OutputFile {
public:
    MemoryOutputFile(MemoryFileSystem& fs, Text key, Text shown) : fs_(fs), key_(std::move(key)), shown_(std::move(shown)) {}
    // Note takes the mutex, so a file must not be destroyed by a thread that already holds it.
    ~MemoryOutputFile() override { fs_.Note("close " + Narrow(shown_)); }
    bool Write(const void* data, std::size_t size) override {
        std::lock_guard lock(fs_.mutex_);
        fs_.log_.push_back("write " + Narrow(shown_) + " " + std::to_string(size));
        // A write that does not fit stores nothing and uses no space: with 10 bytes left, a write
        // of 8 leaves 2, then a write of 4 fails and still leaves 2.
        if (size > fs_.diskSpace) return false;
        fs_.diskSpace -= size;
        fs_.nodes_[key_].bytes.append(static_cast<const char*>(data), size);
        return true;
    }
    bool IsDiskFile() override { return fs_.diskFiles; }
    bool SetTimes(const FileTimes& times) override {
        std::lock_guard lock(fs_.mutex_);
        fs_.log_.push_back("times " + Narrow(shown_));
        fs_.nodes_[key_].times = times;
        return true;
    }

private:
    MemoryFileSystem& fs_;
    Text key_;
    Text shown_;
};

// The root that ParentIsFolder needs to start from. The current directory is not created, so a
// test that uses relative paths has to add it.
MemoryFileSystem::MemoryFileSystem() { nodes_[L"C:"].folder = true; }

// Takes no lock, because most callers already hold the mutex. Trailing backslashes go, but two
// characters always stay, so "C:\" becomes "C:", the key the constructor sets up.
Text MemoryFileSystem::Key(const Text& path) const {
    Text full;
    const_cast<MemoryFileSystem*>(this)->FullPath(path, full);
    while (full.size() > 2 && full.back() == L'\\') full.pop_back();
    for (wchar_t& c : full) c = static_cast<wchar_t>(std::towupper(c));
    return full;
}

// Looks one level up: for "C:\A\B" it asks for "C:\A". A bare "C:" has no parent and gives false.
bool MemoryFileSystem::ParentIsFolder(const Text& key) const {
    const std::size_t cut = key.rfind(L'\\');
    if (cut == Text::npos) return false;
    const auto parent = nodes_.find(key.substr(0, cut));
    return parent != nodes_.end() && parent->second.folder;
}

void MemoryFileSystem::AddArchive(const Text& path, std::string bytes) {
    archives_[Key(path)] = std::move(bytes);
    // The node only makes the archive visible to Exists and Find; its bytes are served from
    // `archives_`.
    nodes_[Key(path)] = Node{};
}
// Missing parents are not created, here or in AddFile.
void MemoryFileSystem::AddFolder(const Text& path) { nodes_[Key(path)].folder = true; }
void MemoryFileSystem::AddFile(const Text& path, std::string bytes, std::uint32_t attributes) {
    Node& node = nodes_[Key(path)];
    node.bytes = std::move(bytes);
    node.attributes = attributes;
}

// The pointer outlives the lock. It stays valid because nodes are never erased, but what it points
// to can change while a walk is running.
const MemoryFileSystem::Node* MemoryFileSystem::Find(const Text& path) const {
    std::lock_guard lock(mutex_);
    const auto it = nodes_.find(Key(path));
    return it == nodes_.end() ? nullptr : &it->second;
}

std::vector<std::string> MemoryFileSystem::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<Text> MemoryFileSystem::Paths() const {
    std::lock_guard lock(mutex_);
    std::vector<Text> paths;
    for (const auto& [key, node] : nodes_) paths.push_back(key);
    return paths;
}

void MemoryFileSystem::Note(const std::string& line) {
    std::lock_guard lock(mutex_);
    log_.push_back(line);
}

bool MemoryFileSystem::Exists(const Text& path) {
    std::lock_guard lock(mutex_);
    const auto it = nodes_.find(Key(path));
    if (it == nodes_.end()) return false;
    // Key drops the trailing separator, so the path as given has to be examined.
    const bool folderOnly = !path.empty() && (path.back() == L'\\' || path.back() == L'/');
    return !folderOnly || it->second.folder;
}

bool MemoryFileSystem::CreateFolder(const Text& path) {
    std::lock_guard lock(mutex_);
    log_.push_back("mkdir " + Narrow(path));
    const Text key = Key(path);
    // Fails for a folder that already exists, which is why callers ask Exists first, and makes one
    // level only.
    if (nodes_.count(key) || !ParentIsFolder(key)) return false;
    nodes_[key].folder = true;
    return true;
}

bool MemoryFileSystem::SetAttributes(const Text& path, std::uint32_t attributes) {
    std::lock_guard lock(mutex_);
    log_.push_back("attributes " + Narrow(path) + " " + std::to_string(attributes));
    const auto it = nodes_.find(Key(path));
    if (it == nodes_.end()) return false;
    // A folder keeps its directory bit whatever attributes are asked for.
    it->second.attributes = attributes | (it->second.folder ? kAttrDirectory : 0);
    return true;
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateOutput(const Text& path, std::uint32_t attributes) {
    std::lock_guard lock(mutex_);
    log_.push_back("create " + Narrow(path));
    const Text key = Key(path);
    const bool endsInSeparator = !path.empty() && (path.back() == L'\\' || path.back() == L'/');
    // `refuseCreate` is compared with the key, so its entries must be full paths in upper case.
    if (endsInSeparator || refuseCreate.count(key) || !ParentIsFolder(key)) return nullptr;
    const auto it = nodes_.find(key);
    if (it != nodes_.end()) {
        // Replacing a hidden file without the hidden bit gives null; MemberWriter then sets normal
        // attributes and its second attempt succeeds, logged as create, attributes, create.
        const std::uint32_t old = it->second.attributes;
        // Windows refuses to replace a read-only file, or a hidden or system one
        // unless the new attributes keep those bits.
        if (it->second.folder || (old & kAttrReadOnly) || ((old & kAttrHidden) && !(attributes & kAttrHidden)) ||
            ((old & kAttrSystem) && !(attributes & kAttrSystem)))
            return nullptr;
    }
    Node& node = nodes_[key];
    node = Node{};
    node.attributes = attributes;
    return std::make_unique<MemoryOutputFile>(*this, key, path);
}

// Must not lock: Key calls it while the mutex is held.
bool MemoryFileSystem::FullPath(const Text& path, Text& full) {
    full = FullDrivePath(path, currentDirectory);
    return true;
}

std::unique_ptr<ArchiveSource> MemoryFileSystem::OpenArchive(const Text& path) {
    std::lock_guard lock(mutex_);
    const auto it = archives_.find(Key(path));
    if (it == archives_.end()) return nullptr;
    // The source gets its own copy, so reading it needs no lock.
    return ArchiveInMemory(it->second);
}
