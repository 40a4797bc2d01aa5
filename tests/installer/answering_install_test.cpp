#include <gtest/gtest.h>
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <sstream>

#include "platform/handles.h"
#include "tests/installer/action_fixture.h"
#include "ui/install_dialog.h"
#include "payload/zip/zip_builder.h"

namespace {

using namespace install_dialog;
using AnsweringInstall = InstallerActions;

// A deflated member of `size` zero bytes, made piece by piece: it is far bigger than
// what the test could hold in memory at once.
ZipEntry ZeroMember(std::string name, std::uint32_t size) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string deflated;
    char out[1 << 16];
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint32_t left = size; ;) {
        const std::uint32_t take = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(zeros.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), take);
        left -= take;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            deflated.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
        if (left == 0) break;
    }
    deflateEnd(&stream);
    ZipEntry member = FileEntry(std::move(name), "");
    member.storedBytes = std::move(deflated);
    member.crc = static_cast<std::uint32_t>(crc);
    member.uncompressedSize = size;
    return member;
}

// Many small members in folders, and one member that takes far longer to write than
// the time within which the dialog must answer.
std::string BigManyMemberArchive() {
    std::vector<ZipEntry> members;
    for (int folder = 0; folder < 10; ++folder) {
        const std::string name = "text" + std::to_string(folder) + "/";
        members.push_back(FolderEntry(name));
        for (int i = 0; i < 150; ++i)
            members.push_back(FileEntry(name + std::to_string(i) + ".ks", "line " + std::to_string(i) + "\n"));
    }
    members.push_back(ZeroMember("movie.dat", 2560u << 20));
    members.push_back(FileEntry("patch.xp3", "translated scenario"));
    return BuildZip(members);
}

struct ProbeResult {
    unsigned asked = 0, during = 0, late = 0, worst = 0;
};

ProbeResult ReadProbe(const Text& path) {
    std::istringstream lines(ReadTestFile(path));
    ProbeResult result;
    std::string word;
    lines >> word >> result.asked >> word >> result.during >> word >> result.late >> word >> result.worst;
    return result;
}

// Windows takes a window that has not looked at its messages for five seconds for hung,
// and every program that sends it something waits meanwhile. Another process asks the
// dialog every 100 ms from the wait before the work until the dialog is gone, and tries
// its close box each time: the dialog answers while the work is under way, and the
// install still runs to its end. How fast it answers depends on the machine: the test
// records it (the slowest answer, and how many took over 500 ms), and make bench reports
// it against that limit.
TEST_F(AnsweringInstall, TheDialogAnswersAnotherProgramThroughABigInstall) {
    WriteArchive(BigManyMemberArchive());
    TempFolder results(L"probe");
    const Text resultFile = results / L"answers.txt";
    UniqueKernelHandle probe;
    const ActionRun run = Press(安装汉化按钮, game.path(), {IDYES, IDOK}, [&] {
        Text command = Text(L"\"") + TOVELA_ANSWER_PROBE + L"\" " +
                       std::to_wstring(reinterpret_cast<INT_PTR>(WindowHandle(kInstallDialogId))) + L" " +
                       std::to_wstring(reinterpret_cast<INT_PTR>(UnitWindowHandle(进度条1))) + L" \"" + resultFile +
                       L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started));
        CloseHandle(started.hThread);
        probe.reset(started.hProcess);
    });
    ASSERT_TRUE(probe.valid());
    ASSERT_EQ(WaitForSingleObject(probe.get(), 30'000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(probe.get(), &code);
    ASSERT_EQ(code, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(ReadTestFile(game / L"patch.xp3"), "translated scenario");

    const ProbeResult answers = ReadProbe(resultFile);
    EXPECT_GT(answers.during, 0u) << "no answer came while the bar showed the work under way, of " << answers.asked;
    RecordProperty("answers", static_cast<int>(answers.asked));
    RecordProperty("answers_during_work", static_cast<int>(answers.during));
    RecordProperty("answers_over_500ms", static_cast<int>(answers.late));
    RecordProperty("slowest_answer_ms", static_cast<int>(answers.worst));
}

}  // namespace
