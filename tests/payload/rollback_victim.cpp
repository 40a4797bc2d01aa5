// An install that is killed at a chosen point, for the tests of what the next run does:
//   rollback_victim extract 0 EVENT ARCHIVE FOLDER   signals EVENT once extracting, to be killed
//   rollback_victim rename N  EVENT ARCHIVE FOLDER   dies just before the commit's n-th rename
//   rollback_victim note 0    EVENT ARCHIVE FOLDER   dies after every rename, before noting it
//   rollback_victim noted 0   EVENT ARCHIVE FOLDER   dies right after the commit is noted
// and an uninstall of FOLDER, with or without a record (ARCHIVE unused), killed the same ways:
//   rollback_victim unrename N EVENT - FOLDER, unnote 0 ..., unnoted 0 ...
#include <windows.h>

#include <cwchar>
#include <string>

#include "payload/extract/archive_walk.h"
#include "payload/extract/win32_file_system.h"
#include "payload/install/game_folder_work.h"
#include "payload/install/journal.h"
#include "payload/install/win32_disk.h"
#include "tests/payload/forwarding_disk.h"
#include "tests/payload/patch_members.h"

namespace {
enum class Mode { Extract, Rename, Note, Noted };

[[noreturn]] void Die() {
    TerminateProcess(GetCurrentProcess(), 9);
    for (;;) Sleep(1000);
}

class DyingJournal final : public JournalFile {
public:
    DyingJournal(std::unique_ptr<JournalFile> real, Mode mode) : real_(std::move(real)), mode_(mode) {}
    bool Append(std::string_view bytes) override {
        const bool commit = bytes == journal_line::Renamed();
        if (commit && mode_ == Mode::Note) Die();
        const bool done = real_->Append(bytes);
        if (commit && mode_ == Mode::Noted) Die();
        return done;
    }

private:
    std::unique_ptr<JournalFile> real_;
    Mode mode_;
};

class DyingDisk final : public ForwardingDisk {
public:
    DyingDisk(Mode mode, int n) : ForwardingDisk(Win32StagingDiskWithoutRetries()), mode_(mode), n_(n) {}
    DiskError Rename(const Text& from, const Text& to) override {
        if (mode_ == Mode::Rename && ++renames_ == n_) Die();
        return real_.Rename(from, to);
    }
    std::unique_ptr<JournalFile> CreateJournal(const Text& p) override {
        auto journal = real_.CreateJournal(p);
        if (!journal) return journal;
        return std::make_unique<DyingJournal>(std::move(journal), mode_);
    }

private:
    Mode mode_;
    int n_;
    int renames_ = 0;
};

class SignallingSink final : public ProgressSink {
public:
    explicit SignallingSink(HANDLE event) : event_(event) {}
    SinkReply Report(std::int32_t) override {
        if (++events_ == 3) SetEvent(event_);
        return SinkReply::Continue;
    }

private:
    HANDLE event_;
    int events_ = 0;
};
}  // namespace

int Uninstall(GameFolderWork& work) {
    UninstallKept kept;
    // Without a record, the patch and the launcher alone.
    const Problem problem =
        work.Uninstall({work.InFolder(L"patch.xp3"), work.InFolder(L"tovela_chs.exe")}, L" (original)", kept);
    // Getting to the end without being killed is a failure of the test.
    return problem ? 6 : 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) return 2;
    std::wstring word = argv[1];
    const bool uninstall = word.rfind(L"un", 0) == 0;
    if (uninstall) word = word.substr(2);
    const Mode mode = word == L"extract" ? Mode::Extract
                      : word == L"rename" ? Mode::Rename
                      : word == L"note"   ? Mode::Note
                                          : Mode::Noted;
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    DyingDisk disk(mode, _wtoi(argv[2]));
    Win32FileSystem fs;
    GameFolderWork work(argv[5], fs, disk);
    if (work.Open()) return 3;
    if (uninstall) return Uninstall(work);
    if (work.BeginInstall()) return 3;
    SignallingSink sink(event);
    if (work.Extract(sink, argv[4])) return 4;
    const Text launcher = work.InFolder(L"tovela_chs.exe");
    if (work.StageFile(launcher, {reinterpret_cast<const unsigned char*>(kLauncherBytes.data()), kLauncherBytes.size()}))
        return 5;
    // Extracting to the end without being killed is a failure of the test.
    return work.Commit() ? 6 : 0;
}
