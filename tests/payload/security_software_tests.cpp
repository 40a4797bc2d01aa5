#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "payload/extract/win32_file_system.h"
#include "tests/payload/antivirus.h"
#include "tests/payload/extract_support.h"
#include "tests/payload/forwarding_disk.h"
#include "tests/payload/recording.h"
#include "tests/payload/rollback_support.h"
#include "payload/install/retrying_disk.h"
#include "platform/handles.h"
#include "tests/payload/windows_disk_rules.h"

namespace {

// Has the antivirus stand-in take the new program files just before the launcher in
// place is opened: the moment between the renames and the install's end.
class TakenOnceInPlace final : public ForwardingDisk {
public:
    explicit TakenOnceInPlace(AntivirusStandIn& antivirus) : antivirus_(antivirus) {}
    OpenedFile OpenToRead(const Text& path) override {
        antivirus_.RemoveNewProgramFiles();
        return real_.OpenToRead(path);
    }

private:
    AntivirusStandIn& antivirus_;
};

// The install as the action runs it, up to the first failure, which is returned; the
// transaction is then undone.
Problem Install(const Text& archive, const Text& folder, FileSystem& fs, StagingDisk& disk,
                const std::function<void()>& beforeCommit, bool& restored) {
    GameFolderWork work(folder, fs, disk);
    restored = false;
    if (Problem opened = work.Open()) return opened;
    if (Problem begun = work.BeginInstall()) return begun;
    RecordingSink sink;
    const Text launcher = work.InFolder(L"tovela_chs.exe");
    const auto bytes = reinterpret_cast<const unsigned char*>(kLauncherBytes.data());
    Problem problem = work.Extract(sink, archive);
    if (!problem) problem = work.StageFile(launcher, {bytes, kLauncherBytes.size()});
    if (!problem) {
        if (beforeCommit) beforeCommit();
        problem = work.Commit({{launcher, kLauncherBytes.size()}});
        if (!problem) return problem;
    }
    restored = !work.Rollback();
    return problem;
}

// A file of the patch that security software removes or blocks, at each moment it can:
// the player is told which file, and the folder is as it was.
TEST(SecuritySoftware, ABlockedOrRemovedFileIsNamedAndTheFolderIsAsBefore) {
    enum class Software { RefusesWrite, RefusesRename, BlocksInPlace, RemovesStaged, RemovesInPlace };
    const std::vector<ZipEntry> plain = PatchMembers();
    std::vector<ZipEntry> withProgram = plain;
    withProgram.push_back(FolderEntry("plugins/"));
    withProgram.push_back(FileEntry("plugins/voice.dll", "MZ voice plug-in"));
    struct Case {
        const char* name;
        const std::vector<ZipEntry>& members;
        Software software;
        unsigned long code;
        const wchar_t* named;  // in the game folder
    } cases[] = {
        {"launcher refused as it is written", plain, Software::RefusesWrite, 225, L"tovela_chs.exe"},
        {"member refused as it is written", withProgram, Software::RefusesWrite, 226, L"plugins\\voice.dll"},
        {"staged launcher refused at its rename", plain, Software::RefusesRename, 226, L"tovela_chs.exe"},
        {"launcher blocked once in place", plain, Software::BlocksInPlace, 225, L"tovela_chs.exe"},
        {"staged launcher removed", plain, Software::RemovesStaged, 0, L"tovela_chs.exe"},
        {"member removed from its new staged folder", withProgram, Software::RemovesStaged, 0, L"plugins\\voice.dll"},
        {"launcher removed once in place", plain, Software::RemovesInPlace, 0, L"tovela_chs.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameAndTwin twin(L"security", c.members, L"游戏");
        const Text &archive = twin.archive, &game = twin.game;

        AntivirusStandIn antivirus(game);
        Win32FileSystem plainFiles;
        ProgramFilesRefusedWhenWritten refusingFiles(c.code);
        BlockedProgramFiles refusingRename(RetryingRealDisk(), BlockedProgramFiles::When::StagedRenamed, c.code);
        BlockedProgramFiles blockingInPlace(RetryingRealDisk(), BlockedProgramFiles::When::OpenedInPlace, c.code);
        TakenOnceInPlace takingInPlace(antivirus);
        FileSystem& files = c.software == Software::RefusesWrite ? static_cast<FileSystem&>(refusingFiles) : plainFiles;
        StagingDisk& disk = c.software == Software::RefusesRename   ? static_cast<StagingDisk&>(refusingRename)
                            : c.software == Software::BlocksInPlace  ? static_cast<StagingDisk&>(blockingInPlace)
                            : c.software == Software::RemovesInPlace ? static_cast<StagingDisk&>(takingInPlace)
                                                                     : RetryingRealDisk();
        std::function<void()> beforeCommit;
        if (c.software == Software::RemovesStaged) beforeCommit = [&] { antivirus.RemoveNewProgramFiles(); };

        bool restored = false;
        const Problem problem = Install(archive, game, files, disk, beforeCommit, restored);
        const unsigned removed = antivirus.Stop();
        EXPECT_EQ(problem.cause, Cause::Blocked) << ToUtf8(problem.path);
        EXPECT_EQ(ToUtf8(problem.path), ToUtf8(game + L"\\" + c.named));
        EXPECT_TRUE(restored);
        EXPECT_EQ(twin.ChangedSinceMade(), "");
        const bool removing = c.software == Software::RemovesStaged || c.software == Software::RemovesInPlace;
        EXPECT_EQ(removed > 0, removing) << "the stand-in removed " << removed;
    }
}

// Windows' two codes for security software's refusals are one cause for the program.
TEST(SecuritySoftware, BothOfWindowsCodesReadAsBlocked) {
    EXPECT_EQ(DiskErrorFromCode(225), DiskError::Blocked);  // ERROR_VIRUS_INFECTED
    EXPECT_EQ(DiskErrorFromCode(226), DiskError::Blocked);  // ERROR_VIRUS_DELETED
    EXPECT_EQ(CauseOf(DiskError::Blocked), Cause::Blocked);
}

// A scanner that looks at every new program opens the launcher without read sharing as it
// lands in the folder, and lets go after 1.5 s of the installer's waits: the check in place
// waits for it, and the install stands. The hold is a real handle without sharing, which
// Wine refuses other opens against as Windows does.
TEST(SecuritySoftware, AScannerHoldingTheNewLauncherForAMomentDoesNotUndoTheInstall) {
    class HeldAsItLands final : public ForwardingDisk {
    public:
        explicit HeldAsItLands(const Text& launcher)
            : ForwardingDisk(Win32StagingDiskWithoutRetries()), launcher_(launcher) {}
        DiskError Rename(const Text& from, const Text& to) override {
            const DiskError error = real_.Rename(from, to);
            if (error == DiskError::None && to == launcher_)
                held = UniqueFile(CreateFileW(to.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            return error;
        }
        UniqueFile held;

    private:
        Text launcher_;
    };
    // Lets go once the retries' waits add up to 1.5 s: the time is the retry layer's
    // own count, so nothing needs to pass for real.
    class ScannerClock final : public RetryClock {
    public:
        explicit ScannerClock(HeldAsItLands& disk) : disk_(disk) {}
        void Wait(std::uint32_t milliseconds) noexcept override {
            if (disk_.held && (waited_ += milliseconds) >= 1500) {
                disk_.held.reset();
                letGo = true;
            }
        }
        bool letGo = false;

    private:
        HeldAsItLands& disk_;
        std::uint32_t waited_ = 0;
    };
    const GameAndTwin twin(L"scanner-held");
    static_cast<void>(ExtractOnDisk(twin.archive, twin.plain));
    WriteTestFile(twin.plain + L"\\tovela_chs.exe", kLauncherBytes);
    const Text launcher = twin.game + L"\\tovela_chs.exe";
    HeldAsItLands holding(launcher);
    ScannerClock clock(holding);
    RetryingDisk disk(holding, clock);
    Win32FileSystem files;
    bool restored = false;
    EXPECT_EQ(Install(twin.archive, twin.game, files, disk, {}, restored).cause, Cause::None);
    EXPECT_TRUE(clock.letGo) << "the scanner never held the launcher";
    EXPECT_EQ(DifferencesFromPlain(twin.plain, twin.game), "");
}

}  // namespace
