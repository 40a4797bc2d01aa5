// Archives made at build time by the ZIP tools in real use (Info-ZIP zip, Python's
// zipfile, bsdtar, 7z). Each must extract, and install, to the tree that Python's
// zipfile reads from it: names, bytes, and the times the member's DOS time and "UT"
// block give, with no read-only, hidden or system attribute left behind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/payload/extract_support.h"
#include "tests/payload/rollback_support.h"
#include "payload/zip/zip_builder.h"

namespace {
struct Expected {
    std::int32_t result = 1;
    std::set<Text> folders;
    struct File {
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::uint64_t write = 0, access = 0;
    };
    std::map<Text, File> files;
};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

Expected ReadExpected(const Text& path) {
    Expected expected;
    std::istringstream in(ReadTestFile(path));
    for (std::string line; std::getline(in, line);) {
        const auto f = Fields(line);
        if (f.size() == 2 && f[0] == "result") expected.result = std::stoi(f[1]);
        if (f.size() == 2 && f[0] == "dir") expected.folders.insert(FromUtf8(f[1]));
        if (f.size() == 6 && f[0] == "file")
            expected.files[FromUtf8(f[1])] = {std::stoull(f[2]), static_cast<std::uint32_t>(std::stoul(f[3], nullptr, 16)),
                                               std::stoull(f[4]), std::stoull(f[5])};
    }
    return expected;
}

// Everything below `root`, relative to it: folders and files apart.
void Walk(const Text& root, const Text& relative, std::set<Text>& folders, std::set<Text>& files) {
    const Text here = relative.empty() ? root : root + L"\\" + relative;
    for (const Text& name : ListFolder(here)) {
        const Text path = relative.empty() ? name : relative + L"\\" + name;
        if (AttributesOf(root + L"\\" + path) & FILE_ATTRIBUTE_DIRECTORY) {
            folders.insert(path);
            Walk(root, path, folders, files);
        } else {
            files.insert(path);
        }
    }
}

std::vector<std::string> Archives() {
    std::vector<std::string> stems;
    std::istringstream in(ReadTestFile(Text(TOVELA_REAL_TOOL_ARCHIVES) + L"\\index.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) stems.push_back(line);
    return stems;
}

class RealTools : public testing::TestWithParam<std::string> {
protected:
    Expected Load() const { return ReadExpected(Archive(L".expect")); }
    Text Archive(const wchar_t* suffix) const {
        return Text(TOVELA_REAL_TOOL_ARCHIVES) + L"\\" + FromUtf8(GetParam()) + suffix;
    }
};

// Exactly the expected tree below `target`, besides the names in `extra`.
void ExpectTree(const Text& target, const Expected& expected, const std::set<Text>& extra = {}) {
    std::set<Text> folders, files;
    Walk(target, L"", folders, files);
    EXPECT_EQ(folders, expected.folders);
    std::set<Text> expectedFiles = extra;
    for (const auto& [path, file] : expected.files) expectedFiles.insert(path);
    EXPECT_EQ(files, expectedFiles);

    for (const auto& [path, file] : expected.files) {
        SCOPED_TRACE(ToUtf8(path));
        const Text full = target + L"\\" + path;
        // Times before the content: reading may move the access time.
        const DiskTimes times = TimesOf(full);
        EXPECT_EQ(times.write, file.write);
        EXPECT_EQ(times.access, file.access);
        EXPECT_EQ(AttributesOf(full) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
        const std::string bytes = ReadTestFile(full);
        EXPECT_EQ(bytes.size(), file.size);
        EXPECT_EQ(Crc32(bytes), file.crc);
    }
}

TEST_P(RealTools, ExtractsTheTreePythonReads) {
    const Expected expected = Load();
    TempFolder root;
    const Text target = root / L"game";
    EXPECT_EQ(ExtractOnDisk(Archive(L".zip"), target).result, expected.result);
    ExpectTree(target, expected);
}

// Staged and committed as the installer does it: the folders the archive does not list
// are staged like the ones it does, and nothing of the staging is left.
TEST_P(RealTools, InstallsTheTreePythonReads) {
    const Expected expected = Load();
    TempFolder root;
    const Text game = root / L"game";
    CreateDirectoryW(game.c_str(), nullptr);
    const StagedRun run = InstallStaged(Archive(L".zip"), game);
    EXPECT_EQ(run.result, expected.result);
    EXPECT_TRUE(run.committed);
    ExpectTree(game, expected, {L"tovela_chs.exe", L"~tvc~record"});
}

INSTANTIATE_TEST_SUITE_P(Archives, RealTools, testing::ValuesIn(Archives()),
                         [](const auto& info) { return info.param; });
}  // namespace
