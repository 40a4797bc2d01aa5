#pragma once
// A file system in memory that behaves like Windows where the walk can tell, and logs
// every call in order, so that tests can see what the walk did and when. It lives beside
// the interface it implements, not in tests/, because programs run the walk on it too:
// the build's archive check and the fuzzer, built for Linux. Not in the installer.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "payload/extract/file_system.h"

// An archive read from bytes held in memory (a copy of them).
[[nodiscard]] std::unique_ptr<ArchiveSource> ArchiveInMemory(std::string bytes);

class MemoryFileSystem final : public FileSystem {
public:
    struct Node {
        bool folder = false;
        std::string bytes;
        std::uint32_t attributes = kAttrNormal;
        FileTimes times;
    };

    MemoryFileSystem();

    // Setup, before the walk runs.
    void AddArchive(const Text& path, std::string bytes);
    void AddFolder(const Text& path);
    void AddFile(const Text& path, std::string bytes, std::uint32_t attributes = kAttrNormal);
    std::set<Text> refuseCreate;        // full paths whose files cannot be created
    std::size_t diskSpace = SIZE_MAX;   // bytes that can still be written
    bool diskFiles = true;              // what IsDiskFile answers
    Text currentDirectory = L"C:\\cwd";

    // Inspection, after it ran.
    [[nodiscard]] const Node* Find(const Text& path) const;
    [[nodiscard]] std::vector<std::string> Log() const;
    // Every file and folder there is, as full upper-case paths.
    [[nodiscard]] std::vector<Text> Paths() const;
    void Note(const std::string& line);  // for a sink to log into the same order

    bool Exists(const Text& path) override;
    bool CreateFolder(const Text& path) override;
    bool SetAttributes(const Text& path, std::uint32_t attributes) override;
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override;
    bool FullPath(const Text& path, Text& full) override;
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override;

private:
    friend class MemoryOutputFile;
    [[nodiscard]] Text Key(const Text& path) const;  // full, upper case, no trailing separator
    [[nodiscard]] bool ParentIsFolder(const Text& key) const;

    mutable std::mutex mutex_;
    std::map<Text, Node> nodes_;
    std::map<Text, std::string> archives_;
    std::vector<std::string> log_;
};
