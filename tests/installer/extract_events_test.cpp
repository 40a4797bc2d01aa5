/*
 * Extracts a small archive into real temporary folders and checks which progress events reach a
 * component's handlers, and how the handlers act back on the extraction. The fixture loads an
 * invisible window with two ZIP components and writes a three-member archive; the local
 * ExtractArchive ties a run to one component, whose handler notes each percentage in a global
 * list. The tests compare that list with the files written and the result. The last test needs no
 * window: it checks how a walk's result and a Windows error code become the cause of a failure.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "actions/component_progress.h"
#include "payload/extract/extract_archive.h"
#include "payload/extract/win32_file_system.h"
#include "payload/install/problem.h"
#include "platform/framework.h"
#include "platform/test_hooks.h"
#include "payload/zip/zip_builder.h"
#include "tests/support/temp_folder.h"

namespace {

// A window with two ZIP components: one whose handler only listens, one whose handler
// answers and can stop the extraction.
constexpr WindowId kWindowId = 0x7301;
// The kUnits table takes its ids from these, so that the component a test extracts with is the one
// whose handler is bound.
constexpr UnitRef kSelf{kWindowId, 0x400}, kListening{kWindowId, 0x401}, kAnswering{kWindowId, 0x402};

// Global because the handlers receive nothing but the percentage. SetUp must reset all three
// variables, as they outlive each test's fixture.
std::vector<int> g_events;
// Compared after the event is added, when the count is at least 1, so -1 never matches and the
// handler keeps saying true.
int g_answerFalseAt = -1;  // the event count at which the answering handler says false
bool g_unloadAtFirst = false;

// The event is noted before the window is destroyed, so the first one still shows in the list. The
// destruction happens inside the event, in the middle of the extraction.
void Listen(std::int32_t percent) {
    g_events.push_back(percent);
    if (g_unloadAtFirst && g_events.size() == 1) DestroyWindow(WindowHandle(kWindowId));
}
bool Answer(std::int32_t percent) {
    g_events.push_back(percent);
    return static_cast<int>(g_events.size()) != g_answerFalseAt;
}

// The same event bound in two ways: `.handler` returns nothing and can only listen, while the bool
// from `.query` can end the extraction.
constexpr UnitEventBinding kListen[] = {{.event = 1, .handler = Listen}};
constexpr UnitEventBinding kAnswer[] = {{.event = 1, .query = Answer}};
constexpr UnitDef kUnits[] = {
    {.name = L"listening", .id = kListening.unit, .kind = UnitKind::ZipComponent, .events = kListen},
    {.name = L"answering", .id = kAnswering.unit, .kind = UnitKind::ZipComponent, .events = kAnswer},
};
const WindowDef kWindow{.name = L"zip host", .id = kWindowId, .selfUnit = kSelf.unit, .title = L"zip",
                        .outerWidth = 200, .outerHeight = 100, .visible = false, .units = kUnits};

class ExtractEvents : public testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_answerFalseAt = -1;
        g_unloadAtFirst = false;
        EXPECT_TRUE(LoadWindow(kWindow, 0, false));
        WriteTestFile(archive, BuildZip({FileEntry("patch.xp3", "one"), FileEntry("second.txt", "two"),
                                         FileEntry("third.txt", "three")}));
    }
    // One test destroys the window itself, hence the check. Messages still queued for this thread
    // are then cleared, since they would otherwise be met by the next test; a WM_QUIT above all,
    // which would end a message loop.
    void TearDown() override {
        if (IsWindowLoaded(kWindowId)) DestroyWindow(WindowHandle(kWindowId));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    // Must stay declared before `archive`, whose initializer uses it: members are initialized in
    // the order of declaration.
    TempFolder folder;
    TempFolder target;
    Text archive = folder / L"database.bin";
};

// Overload that takes the component itself. The call inside passes a ComponentProgress and so
// reaches the payload's function, not this one again. Each call gets its own progress object.
std::int32_t ExtractArchive(UnitRef component, const Text& archivePath, const Text& targetFolder) {
    ComponentProgress progress(component);
    return ExtractArchive(progress, archivePath, targetFolder);
}

// Three members give 0, 33 and 66, each a third rounded down as the member's turn comes, and 100
// once at the end.
TEST_F(ExtractEvents, EachMemberAndTheEndRaiseTheComponentsEvent) {
    EXPECT_EQ(ExtractArchive(kListening, archive, target.path()), 1);
    EXPECT_EQ(g_events, (std::vector<int>{0, 33, 66, 100}));
    EXPECT_EQ(ReadTestFile(target / L"third.txt"), "three");
}

// False is the answer to the second event, 33, which belongs to second.txt: that file is still
// written, third.txt is not, and 100 never comes. The result stays 1, so a stop asked for by the
// handler is not a failure.
TEST_F(ExtractEvents, AnsweringFalseStopsAfterTheCurrentMemberWithNoFinalEvent) {
    g_answerFalseAt = 2;
    EXPECT_EQ(ExtractArchive(kAnswering, archive, target.path()), 1);
    EXPECT_EQ(g_events, (std::vector<int>{0, 33}));
    EXPECT_TRUE(PathExists(target / L"second.txt"));
    EXPECT_FALSE(PathExists(target / L"third.txt"));
}

TEST_F(ExtractEvents, AnsweringTrueNeverStops) {
    EXPECT_EQ(ExtractArchive(kAnswering, archive, target.path()), 1);
    EXPECT_EQ(g_events.size(), 4u);
}

// The handler destroys the window at event 0. The events for 33, 66 and 100 are dropped, yet the
// last member is written and the result is 1.
TEST_F(ExtractEvents, NoEventsOnceTheComponentsWindowIsGone) {
    g_unloadAtFirst = true;
    EXPECT_EQ(ExtractArchive(kListening, archive, target.path()), 1) << "the walk goes on, silently";
    EXPECT_EQ(g_events, (std::vector<int>{0}));
    EXPECT_EQ(ReadTestFile(target / L"third.txt"), "three");
}

// All three calls return -1, so only the events tell them apart. The missing archive comes last,
// after the list is found empty, so the single 0 can only be its own.
TEST_F(ExtractEvents, EmptyArgumentsRaiseNothingAndAMissingArchiveOneEvent) {
    EXPECT_EQ(ExtractArchive(kListening, L"", target.path()), -1);
    EXPECT_EQ(ExtractArchive(kListening, archive, L""), -1);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(ExtractArchive(kListening, folder / L"missing.bin", target.path()), -1);
    EXPECT_EQ(g_events, (std::vector<int>{0}));
}

// The result is weighed before the error: a finished walk has no cause even with a sharing
// violation beside it. For a failed walk the error decides, and without one the archive is taken
// as damaged.
TEST(InstallFailures, ResultsAndWriteErrorsAreToldApart) {
    struct Case {
        WalkResult result;
        unsigned long error;
        Cause cause;
    } cases[] = {
        {WalkResult::Finished, 0, Cause::None},
        {WalkResult::Finished, ERROR_SHARING_VIOLATION, Cause::None},
        {WalkResult::NoArchive, 0, Cause::ArchiveMissing},
        {WalkResult::Failed, 0, Cause::ArchiveDamaged},
        {WalkResult::Failed, ERROR_PATH_NOT_FOUND, Cause::ArchiveDamaged},
        {WalkResult::Failed, ERROR_SHARING_VIOLATION, Cause::FileInUse},
        {WalkResult::Failed, ERROR_LOCK_VIOLATION, Cause::FileInUse},
        {WalkResult::Failed, ERROR_ACCESS_DENIED, Cause::AccessDenied},
        {WalkResult::Failed, ERROR_WRITE_PROTECT, Cause::ReadOnlyDrive},
        {WalkResult::Failed, ERROR_DISK_FULL, Cause::DiskFull},
        {WalkResult::Failed, ERROR_HANDLE_DISK_FULL, Cause::DiskFull},
        // Neither a file in use nor access denied: not told as either.
        {WalkResult::Failed, ERROR_INVALID_NAME, Cause::DiskTrouble},
        {WalkResult::Failed, ERROR_ALREADY_EXISTS, Cause::DiskTrouble},
    };
    for (const Case& c : cases) {
        const DiskError error = DiskErrorFromCode(c.error);
        // No disk error must give an empty Problem, which leaves ProblemOfWalk to go by the
        // result: Failed with code 0 becomes ArchiveDamaged.
        const Problem staging = error == DiskError::None ? Problem{} : Problem{CauseOf(error), {}};
        EXPECT_EQ(ProblemOfWalk(c.result, {}, staging).cause, c.cause) << static_cast<int>(c.result) << " / " << c.error;
    }
}

}  // namespace
