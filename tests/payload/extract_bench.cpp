// Times one extraction, or one inflate-only pass, of an archive, and reports the
// process's peak memory beyond its idle footprint. Used by tools/bench.sh.
//   extract_bench extract ARCHIVE TARGET
//   extract_bench inline ARCHIVE TARGET     (no writer thread)
//   extract_bench inflate ARCHIVE
//   extract_bench floor ARCHIVE TARGET      (the largest member inflated, the rest only written)
// With "profile" first, it also prints the time spent in each kind of file-system call.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <mutex>

#include <zlib.h>

#include "payload/extract/archive_walk.h"
#include "payload/extract/folder_chain.h"
#include "payload/extract/member_names.h"
#include "payload/extract/win32_file_system.h"
#include "payload/zip/member_decoder.h"
#include "payload/zip/zip_reader.h"

namespace {
// Runs one pass over an archive between two performance counter readings and prints the time, the
// result and the peak memory. wmain picks the pass: RunExtraction with a counting sink,
// InflateAll, which decodes and checks without writing, or WriteFloor, which does the least work
// that still creates the files. In profile mode a wrapping file system stands before the real one
// and also wraps the sources and output files it hands out, so their calls add up in one
// CallClock, printed after the pass.
class CountingSink final : public ProgressSink {
public:
    int events = 0;
    // Not a valid percentage, so a first report of 0 still counts as a change and gets its time.
    int last = -1;
    // When each percentage was first reached, to see which stretch of the archive is slow.
    LARGE_INTEGER reached[101] = {};
    // A repeated percentage raises events but keeps its recorded time. The range test guards the
    // index into the 101 slots.
    SinkReply Report(std::int32_t percent) override {
        ++events;
        if (percent != last && percent >= 0 && percent <= 100) QueryPerformanceCounter(&reached[percent]);
        last = percent;
        return SinkReply::Continue;
    }
};

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

double Frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / Frequency();
}

// Where the time of the file-system calls goes, per kind of call.
enum Call { kExists, kCreateFolder, kSetAttributes, kCreateOutput, kFullPath, kWrite, kIsDiskFile, kSetTimes,
            // kCalls stays last: it sizes the arrays and ends the print loop. A new kind goes
            // before it, with its name at the same place in kCallNames.
            kClearAttributes, kClose, kRead, kCalls };
const char* const kCallNames[kCalls] = {"Exists",   "CreateFolder", "SetAttributes", "CreateOutput",
                                        "FullPath", "Write",        "IsDiskFile",    "SetTimes",
                                        "ClearAttrs", "Close",      "ReadAt"};

// Sums calls and ticks per kind. Calls on different threads each add their full duration, so the
// totals can exceed the elapsed time.
class CallClock {
public:
    // Times one call from construction to destruction, so a call left by an exception is counted
    // too.
    class Scope {
    public:
        Scope(CallClock& clock, Call call) : clock_(clock), call_(call) { QueryPerformanceCounter(&start_); }
        ~Scope() {
            LARGE_INTEGER end;
            QueryPerformanceCounter(&end);
            // Taken after the end time is read, so waiting for another thread is not charged to
            // the call.
            std::lock_guard lock(clock_.mutex_);
            ++clock_.counts_[call_];
            clock_.ticks_[call_] += end.QuadPart - start_.QuadPart;
        }

    private:
        CallClock& clock_;
        Call call_;
        LARGE_INTEGER start_;
    };

    // Reads the totals without the lock, so call it once no Scope can still be running. Kinds
    // without calls are skipped, which also avoids dividing by zero. For example, 2000 calls in
    // 0.5 s print as 250.0 us each.
    void Print() const {
        for (int i = 0; i < kCalls; ++i)
            if (counts_[i])
                std::printf("call %-13s %7lld calls %9.3f s %8.1f us each\n", kCallNames[i], counts_[i],
                            static_cast<double>(ticks_[i]) / Frequency(),
                            1e6 * static_cast<double>(ticks_[i]) / Frequency() / static_cast<double>(counts_[i]));
    }

private:
    std::mutex mutex_;
    long long counts_[kCalls] = {};
    long long ticks_[kCalls] = {};
};

// Owns the real file but only refers to the clock, so it must be gone before the TimedFileSystem
// that holds the clock.
class TimedOutput final : public OutputFile {
public:
    TimedOutput(std::unique_ptr<OutputFile> inner, CallClock& clock) : inner_(std::move(inner)), clock_(clock) {}
    ~TimedOutput() override {
        CallClock::Scope scope(clock_, kClose);
        // Closes the file while the scope is alive; the member's own destruction would come after
        // the time was taken.
        inner_.reset();
    }
    bool Write(const void* data, std::size_t size) override {
        CallClock::Scope scope(clock_, kWrite);
        return inner_->Write(data, size);
    }
    bool IsDiskFile() override {
        CallClock::Scope scope(clock_, kIsDiskFile);
        return inner_->IsDiskFile();
    }
    bool SetTimes(const FileTimes& times) override {
        CallClock::Scope scope(clock_, kSetTimes);
        return inner_->SetTimes(times);
    }
    bool ClearAttributes() override {
        CallClock::Scope scope(clock_, kClearAttributes);
        return inner_->ClearAttributes();
    }

private:
    std::unique_ptr<OutputFile> inner_;
    CallClock& clock_;
};

class TimedSource final : public ArchiveSource {
public:
    TimedSource(std::unique_ptr<ArchiveSource> inner, CallClock& clock) : inner_(std::move(inner)), clock_(clock) {}
    std::uint64_t Size() const override { return inner_->Size(); }
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        CallClock::Scope scope(clock_, kRead);
        return inner_->ReadAt(offset, buffer, size);
    }

private:
    std::unique_ptr<ArchiveSource> inner_;
    CallClock& clock_;
};

class TimedFileSystem final : public FileSystem {
public:
    explicit TimedFileSystem(FileSystem& inner) : inner_(inner) {}
    void Print() const { clock_.Print(); }

    bool Exists(const Text& path) override {
        CallClock::Scope scope(clock_, kExists);
        return inner_.Exists(path);
    }
    bool CreateFolder(const Text& path) override {
        CallClock::Scope scope(clock_, kCreateFolder);
        return inner_.CreateFolder(path);
    }
    bool SetAttributes(const Text& path, std::uint32_t attributes) override {
        CallClock::Scope scope(clock_, kSetAttributes);
        return inner_.SetAttributes(path, attributes);
    }
    std::unique_ptr<OutputFile> CreateOutput(const Text& path, std::uint32_t attributes) override {
        // Declared outside the block so that the scope ends before the wrapper is allocated.
        std::unique_ptr<OutputFile> file;
        {
            CallClock::Scope scope(clock_, kCreateOutput);
            file = inner_.CreateOutput(path, attributes);
        }
        if (!file) return nullptr;
        return std::make_unique<TimedOutput>(std::move(file), clock_);
    }
    bool FullPath(const Text& path, Text& full) override {
        CallClock::Scope scope(clock_, kFullPath);
        return inner_.FullPath(path, full);
    }
    // Opening has no kind of its own and is not timed; reads through the returned source are.
    std::unique_ptr<ArchiveSource> OpenArchive(const Text& path) override {
        auto source = inner_.OpenArchive(path);
        if (!source) return nullptr;
        return std::make_unique<TimedSource>(std::move(source), clock_);
    }

private:
    FileSystem& inner_;
    CallClock clock_;
};

// Checks what the writer would: declared size and CRC-32.
class ChecksumOnly final : public PieceReceiver {
public:
    // The same buffer every time, which works because Submit is done with the piece when it
    // returns.
    std::uint8_t* Acquire() override { return piece_.get(); }
    void Submit(std::uint8_t* piece, std::size_t size) override {
        crc_ = static_cast<std::uint32_t>(crc32(crc_, piece, static_cast<uInt>(size)));
        bytes_ += size;
    }
    // Needed before each streamed member, or the CRC and byte count would run on from the last
    // one. With a null buffer crc32 returns its starting value.
    void Reset() {
        crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
        bytes_ = 0;
    }
    [[nodiscard]] bool Matches(const MemberInfo& m) const { return crc_ == m.crc && bytes_ == m.uncompressedSize; }

private:
    std::unique_ptr<std::uint8_t[]> piece_ = std::make_unique<std::uint8_t[]>(kPieceSize);
    std::uint32_t crc_ = 0;
    std::uint64_t bytes_ = 0;
};

// Every member inflated and checked, nothing written: the limit the walk is measured against.
// The number of whole members, or -1 when the archive cannot be used.
std::int64_t InflateAll(ArchiveSource& source) {
    try {
        const auto zip = ZipReader::Open(source);
        if (!zip) return -1;
        MemberDecoder decoder;
        WholeBuffers buffers;
        ChecksumOnly receiver;
        MemberInfo member;
        std::int64_t whole = 0;
        // Any step other than Described ends the loop, and the count so far is returned.
        while (zip->Next(member) == ZipReader::Step::Described) {
            if (member.directory) continue;
            // As the walk does: a small member whole, any other streamed.
            if (MemberDecoder::InflatesWhole(member) && decoder.InflateWhole(source, member, buffers)) {
                ++whole;
                continue;
            }
            // Reached by members that are not inflated whole, and by a small one for which
            // InflateWhole returned false, which gets a second, streamed try.
            receiver.Reset();
            if (decoder.Decode(source, member, receiver) == DecodeResult::Whole && receiver.Matches(member)) ++whole;
        }
        return whole;
    } catch (...) {
        return -1;
    }
}

// Hands the inflated pieces of one member straight to its file.
class FileReceiver final : public PieceReceiver {
public:
    explicit FileReceiver(OutputFile& file) : file_(file) {}
    std::uint8_t* Acquire() override { return piece_.get(); }
    // Write stands first so that it runs for every piece, even after a failure, while the && keeps
    // an earlier failure: results true, false, true end as false.
    void Submit(std::uint8_t* piece, std::size_t size) override { written_ = file_.Write(piece, size) && written_; }
    [[nodiscard]] bool Written() const { return written_; }

private:
    OutputFile& file_;
    std::unique_ptr<std::uint8_t[]> piece_ = std::make_unique<std::uint8_t[]>(kPieceSize);
    bool written_ = true;
};

// What no extraction on this disk can go below: the largest member inflated into its
// file (nothing can hide it, it is one stream), and every other file created, written
// with as many bytes as it holds and closed, one after another in member order, each in
// its folder. Returns the number of files written, or -1 when something failed.
long long WriteFloor(FileSystem& fs, const Text& archive, const Text& target) {
    const auto source = fs.OpenArchive(archive);
    if (!source) return -1;
    const auto zip = ZipReader::Open(*source);
    if (!zip) return -1;
    MemberInfo member;
    std::uint32_t largest = 0, largestSize = 0;
    // The first pass only finds the largest file. With >= the last of several equal sizes wins,
    // and an archive of empty files still yields one.
    while (zip->Next(member) == ZipReader::Step::Described)
        if (!member.directory && member.uncompressedSize >= largestSize) {
            largest = member.index;
            largestSize = member.uncompressedSize;
        }
    // The search has used up the members; without this the writing loop would find none.
    zip->Rewind();
    if (!fs.Exists(target) && !CreateFolderChain(fs, target)) return -1;
    constexpr std::size_t kWriteSize = 256 * 1024;
    const auto zeros = std::make_unique<std::uint8_t[]>(kWriteSize);
    MemberDecoder decoder;
    long long files = 0;
    while (zip->Next(member) == ZipReader::Step::Described) {
        Text name;
        // A refused name ends the run, since skipping the file would make the floor too low.
        if (DecodeMemberName(member.nameBytes, false, name) != NameVerdict::Accepted) return -1;
        const Text path = OutputPath(target, name);
        // Folders below the target are made only for folder members, so these are expected before
        // the files inside them.
        if (member.directory) {
            if (!fs.Exists(path) && !fs.CreateFolder(path)) return -1;
            continue;
        }
        // Lives for one turn of the loop, so each file is closed before the next is created.
        const auto file = fs.CreateOutput(path, kAttrNormal);
        if (!file) return -1;
        // Compared by index, not size, so one file is inflated even when several share the largest
        // size.
        if (member.index == largest) {
            FileReceiver receiver(*file);
            if (decoder.Decode(*source, member, receiver) != DecodeResult::Whole || !receiver.Written()) return -1;
        } else {
            // A 600 KiB member takes writes of 256, 256 and 88 KiB. An empty one takes none and is
            // just created and closed.
            for (std::size_t done = 0; done < member.uncompressedSize; done += kWriteSize)
                if (!file->Write(zeros.get(), std::min<std::size_t>(kWriteSize, member.uncompressedSize - done)))
                    return -1;
        }
        ++files;
    }
    return files;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool profile = argc > 1 && std::wcscmp(argv[1], L"profile") == 0;
    if (profile) {
        // Shifting the word out leaves the mode in argv[1] with or without profiling.
        --argc;
        ++argv;
    }
    // Enough for inflate; the other modes also need a target, checked below.
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: extract_bench [profile] extract|inline|floor ARCHIVE TARGET | inflate ARCHIVE\n");
        return 2;
    }
    const bool inflateOnly = std::wcscmp(argv[1], L"inflate") == 0;
    const bool floor = std::wcscmp(argv[1], L"floor") == 0;
    WalkOptions options;
    options.overlapWrites = std::wcscmp(argv[1], L"inline") != 0;
    if (!inflateOnly && argc < 4) return 2;
    Win32FileSystem win32;
    TimedFileSystem timed(win32);
    // The cast gives both branches a common type, as the two classes do not convert to each other.
    // Without profile the calls go straight to the real file system, free of timing cost.
    FileSystem& fs = profile ? static_cast<FileSystem&>(timed) : win32;
    // Taken before any work, so the footprint of the bare process can be subtracted.
    const PROCESS_MEMORY_COUNTERS idle = Memory();

    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    long long outcome = 0;
    CountingSink sink;
    if (floor) {
        outcome = WriteFloor(fs, argv[2], argv[3]);
    } else if (!inflateOnly) {
        outcome = static_cast<std::int32_t>(RunExtraction(fs, sink, argv[2], argv[3], options));
    } else {
        // This source, like the one in WriteFloor, is destroyed before the clock stops, so closing
        // the archive is part of the time.
        const auto source = fs.OpenArchive(argv[2]);
        outcome = source ? InflateAll(*source) : -1;
    }
    QueryPerformanceCounter(&end);

    const PROCESS_MEMORY_COUNTERS peak = Memory();
    std::printf("seconds %.3f\n", Seconds(start, end));
    std::printf("result %lld\n", outcome);
    // The other modes never report to the sink, so their line would read 0 and -1.
    if (!inflateOnly && !floor) std::printf("events %d last %d\n", sink.events, sink.last);
    if (profile) {
        timed.Print();
        // A slot still at zero was never reached and is left out. The tens plus 1 and 99 make at
        // most 13 lines.
        for (int percent = 0; percent <= 100; ++percent)
            if (sink.reached[percent].QuadPart && (percent % 10 == 0 || percent == 1 || percent == 99))
                std::printf("reached %3d%% at %.3f s\n", percent, Seconds(start, sink.reached[percent]));
    }
    std::printf("idle_working_set_kib %lu\n", static_cast<unsigned long>(idle.WorkingSetSize / 1024));
    // The system keeps the peak for the life of the process, so buffers already freed still count.
    std::printf("peak_working_set_delta_kib %ld\n",
                static_cast<long>((peak.PeakWorkingSetSize - idle.WorkingSetSize) / 1024));
    std::printf("peak_pagefile_delta_kib %ld\n",
                static_cast<long>((static_cast<long long>(peak.PeakPagefileUsage) - static_cast<long long>(idle.PagefileUsage)) / 1024));
    // Failure of the pass shows in the result line, not here: inflate on an archive that does not
    // open prints -1 and still returns 0.
    return 0;
}
