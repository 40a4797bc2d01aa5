// The memory the walk holds while it streams a big member, as Windows counts it (the
// working set). Here and not among the walk's other tests, which also run natively: there
// the sanitizers' own bookkeeping would be counted with the walk's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <windows.h>
#include <psapi.h>

#include "payload/extract/archive_walk.h"
#include "payload/extract/memory_file_system.h"
#include "payload/zip/member_stream.h"
#include "payload/zip/zip_builder.h"
#include "tests/payload/recording.h"

namespace {

class WalkMemory : public testing::TestWithParam<bool> {};

// Reads the archive where it lies, without a copy of its own.
class BorrowedArchive final : public ArchiveSource {
public:
    explicit BorrowedArchive(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, n);
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    const std::string& bytes_;
};

// Reads the archive in place, takes every file's bytes and keeps none, noting the largest
// single write and the most memory the process held at any write.
class DiscardingFileSystem final : public FileSystem {
public:
    static std::size_t WorkingSet() {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    }

    DiscardingFileSystem(MemoryFileSystem& inner, const std::string& archive) : inner_(inner), archive_(archive) {}
    std::size_t largestWrite = 0;
    std::uint64_t bytes = 0;
    std::size_t mostMemory = 0;

    bool Exists(const Text& path) override { return inner_.Exists(path); }
    bool CreateFolder(const Text& path) override { return inner_.CreateFolder(path); }
    bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        return inner_.SetAttributes(path, attributes);
    }
    std::unique_ptr<OutputFile> CreateOutput(const Text&, std::uint32_t) override {
        return std::make_unique<Output>(*this);
    }
    bool FullPath(const Text& path, Text& full) override { return inner_.FullPath(path, full); }
    std::unique_ptr<ArchiveSource> OpenArchive(const Text&) override {
        return std::make_unique<BorrowedArchive>(archive_);
    }

private:
    class Output final : public OutputFile {
    public:
        explicit Output(DiscardingFileSystem& fs) : fs_(fs) {}
        bool Write(const void*, std::size_t size) override {
            fs_.largestWrite = std::max(fs_.largestWrite, size);
            fs_.bytes += size;
            fs_.mostMemory = std::max(fs_.mostMemory, WorkingSet());
            return true;
        }
        bool IsDiskFile() override { return true; }
        bool SetTimes(const FileTimes&) override { return true; }

    private:
        DiscardingFileSystem& fs_;
    };
    MemoryFileSystem& inner_;
    const std::string& archive_;
};

TEST_P(WalkMemory, AMemberOfAnySizeIsStreamedUnderTheMemoryCap) {
    constexpr std::size_t kMemoryCap = 16u << 20;
    std::string pattern = NoiseBytes(4096, 11);
    struct Case {
        const char* what;
        std::size_t size;
        std::uint16_t method;
    };
    const Case cases[] = {{"deflated, packed small", 48u << 20, 8}, {"stored", 24u << 20, 0}};
    for (const Case& c : cases) {
        std::string data;
        data.reserve(c.size);
        while (data.size() < c.size) data += pattern;
        MemoryFileSystem memory;
        memory.AddFolder(L"C:\\game");
        memory.AddArchive(L"C:\\setup\\database.bin", "PK");  // only seen to exist
        const std::string archive = BuildZip({FileEntry("big.bin", data, c.method)});
        data = std::string();
        DiscardingFileSystem fs(memory, archive);
        RecordingSink sink;
        WalkOptions options;
        options.overlapWrites = GetParam();
        const std::size_t before = DiscardingFileSystem::WorkingSet();
        EXPECT_EQ(RunExtraction(fs, sink, L"C:\\setup\\database.bin", L"C:\\game", options), WalkResult::Finished) << c.what;
        EXPECT_EQ(fs.bytes, c.size) << c.what;
        EXPECT_LE(fs.largestWrite, kPieceSize) << c.what;
        EXPECT_LT(fs.mostMemory, before + kMemoryCap) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(OverlappedAndInline, WalkMemory, testing::Bool(),
                         [](const auto& info) { return info.param ? "Overlapped" : "Inline"; });

}  // namespace
