// The input is the archive. Each input is walked twice, with and without the writer
// thread, into a game folder in memory; both walks must agree, keep to the event
// contract, and leave nothing outside the game folder. The input's length also picks
// an absolute or a relative game folder and an event at which the handler cancels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "payload/extract/archive_walk.h"
#include "payload/extract/memory_file_system.h"

namespace {
const Text kArchive = L"C:\\setup\\database.bin";

class Sink final : public ProgressSink {
public:
    explicit Sink(std::size_t cancelAt) : cancelAt_(cancelAt) {}
    SinkReply Report(std::int32_t percent) override {
        events.push_back(percent);
        return events.size() - 1 == cancelAt_ ? SinkReply::StopAfterThisMember : SinkReply::Continue;
    }
    std::vector<std::int32_t> events;

private:
    std::size_t cancelAt_;
};

// A relative folder resolves against the current directory, C:\cwd.
struct Choice {
    Text target;
    Text inside;  // the target's full path, upper case, with a backslash
    std::size_t cancelAt;
};

Choice Choose(std::size_t size) {
    const bool relative = size % 2 == 1;
    // Mostly no cancel; sometimes at one of the first few events.
    const std::size_t cancelAt = size % 11 < 4 ? size % 11 : SIZE_MAX;
    return relative ? Choice{L"game", L"C:\\CWD\\GAME\\", cancelAt} : Choice{L"C:\\game", L"C:\\GAME\\", cancelAt};
}

struct Run {
    std::int32_t result = 0;
    std::vector<std::int32_t> events;
    std::vector<std::pair<Text, std::string>> tree;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "walk_fuzzer: %s\n", what);
    std::abort();
}

Run Walk(const std::string& archive, const Choice& choice, bool overlap) {
    MemoryFileSystem fs;
    fs.AddFolder(L"C:\\setup");
    fs.AddArchive(kArchive, archive);
    fs.AddFolder(L"C:\\cwd");
    fs.AddFolder(choice.target);
    // A protected file the archive may replace, as a player's game folder has.
    fs.AddFile(choice.target + L"\\patch.xp3", "old", kAttrReadOnly | kAttrHidden);
    // Bounds what a small bomb can inflate into memory; past it, a full disk.
    fs.diskSpace = 64u << 20;
    Sink sink(choice.cancelAt);
    WalkOptions options;
    options.overlapWrites = overlap;
    Run run;
    run.result = static_cast<std::int32_t>(RunExtraction(fs, sink, kArchive, choice.target, options));
    run.events = std::move(sink.events);
    const Text game = choice.inside.substr(0, choice.inside.size() - 1);
    for (const Text& path : fs.Paths()) {
        const bool inside = path.rfind(choice.inside, 0) == 0;
        if (!inside && path != L"C:" && path != L"C:\\SETUP" && path != L"C:\\SETUP\\DATABASE.BIN" &&
            path != L"C:\\CWD" && path != game)
            Fail("something was made outside the game folder");
        const MemoryFileSystem::Node* node = fs.Find(path);
        run.tree.emplace_back(path, node->folder ? std::string("<folder>") : node->bytes);
    }
    return run;
}

void CheckEvents(const Run& run, const Choice& choice) {
    if (run.result < -1 || run.result > 1) Fail("result out of range");
    if (run.events.empty()) Fail("no final event");
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        const std::int32_t e = run.events[i];
        if (e < 0 || e > 100) Fail("event out of range");
        if (i > 0 && e < run.events[i - 1]) Fail("events went backwards");
        if (i + 1 < run.events.size() && e == 100) Fail("a member event carried 100");
    }
    const bool cancels = choice.cancelAt != SIZE_MAX;
    const bool cancelled = cancels && run.events.size() == choice.cancelAt + 1 && run.result == 1;
    if (cancels && run.events.size() > choice.cancelAt + 1) Fail("events after a cancel");
    // Every walk that was not cancelled ends with its final event.
    if (!cancelled && run.events.size() > 1 && run.events.back() != 100) Fail("final event after members is not 100");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string archive(reinterpret_cast<const char*>(data), size);
    const Choice choice = Choose(size);
    const Run inlineRun = Walk(archive, choice, false);
    CheckEvents(inlineRun, choice);
    const Run overlapped = Walk(archive, choice, true);
    if (overlapped.result != inlineRun.result) Fail("the writer thread changed the result");
    if (overlapped.events != inlineRun.events) Fail("the writer thread changed the events");
    if (overlapped.tree != inlineRun.tree) Fail("the writer thread changed what was written");
    return 0;
}
