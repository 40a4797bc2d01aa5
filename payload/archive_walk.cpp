/*
 * Unpacks a zip archive into a folder and reports progress, going over the members twice. The
 * first pass counts them and refuses archives whose members overlap; the second decodes each file
 * into a writer, which calls back as files are finished. That callback raises the progress event
 * and records a failure or a cancel, from which the walk picks its result: 1 for finished or
 * cancelled, 0 for failed, -1 for an empty path or an absent archive. A separate check decodes
 * into memory alone and counts the members that are intact.
 */
#include "payload/archive_walk.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "payload/folder_chain.h"
#include "payload/member_decoder.h"
#include "payload/member_names.h"
#include "payload/member_writer.h"
#include "payload/zip_reader.h"

namespace {
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::size_t kArchiveTestBytes = 32;

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The first 32 bytes: a local header, and at offset 24 the upper half of the first
// member's size followed by its name length, which together are at least 65,536.
bool PassesArchiveTest(ArchiveSource& source) {
    std::uint8_t head[kArchiveTestBytes];
    std::size_t have = 0;
    // A read may return fewer bytes than asked for, so it is repeated; an archive shorter than 32
    // bytes fails here.
    while (have < sizeof head) {
        const std::ptrdiff_t got = source.ReadAt(have, head + have, sizeof head - have);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    // The comparison is signed, so a name length of 32,768 or more fails too. With "a.txt" and a
    // small size the value is 0x00050000 and passes; an empty name with a size below 65,536 gives
    // 0 and does not.
    return Le32(head) == kLocalHeaderSignature && static_cast<std::int32_t>(Le32(head + 24)) >= 1;
}

// Serves a single run: the count and the end state are not reset.
class Extraction final : public MemberDone {
public:
    Extraction(FileSystem& fs, ProgressSink& sink) : fs_(fs), sink_(sink) {}

    std::int32_t Run(const Text& archivePath, const Text& target, const WalkOptions& options) {
        if (archivePath.empty() || target.empty()) return -1;
        if (!fs_.Exists(archivePath)) return Final(-1);
        // The folder is made before the archive is opened, so it remains even when the archive is
        // then refused.
        if (!fs_.Exists(target) && !CreateFolderChain(fs_, target)) return Final(0);

        const auto source = fs_.OpenArchive(archivePath);
        if (!source || !PassesArchiveTest(*source)) return Final(0);
        const auto zip = ZipReader::Open(*source);
        if (!zip) return Final(0);
        const Text currentDirectory = fs_.CurrentDirectory();

        if (!Count(*zip)) return Final(0);
        // Counting has used up the reader; without this the second pass would start at the end.
        zip->Rewind();

        Text targetFull;
        if (!fs_.FullPath(target, targetFull)) return Final(0);

        MemberWriter writer(fs_, *this, options.overlapWrites);
        MemberDecoder decoder;
        MemberInfo member;
        for (;;) {
            const ZipReader::Step step = zip->Next(member);
            // Settling comes before the final event, so that files still being written are
            // reported, or their failure noticed, first.
            if (step != ZipReader::Step::Described || member.index >= count_) {
                if (!writer.Settle()) return Stopped();
                // A member that cannot be described leaves the rest unwritten.
                return Final(step == ZipReader::Step::End ? 1 : 0);
            }

            Text name;
            Text output;
            Text outputFull;
            // The tests depend on their order: the output path is assigned inside the condition
            // and used further down. What is compared with the target is the resolved full path,
            // not the name as stored.
            if (DecodeMemberName(member.nameBytes, (member.flags & kFlagUtf8Name) != 0, name) !=
                    NameVerdict::Accepted ||
                !fs_.FullPath(output = OutputPath(target, name), outputFull) ||
                !IsInsideFolder(outputFull, targetFull, member.directory)) {
                if (!writer.Settle()) return Stopped();
                return Final(0);
            }

            if (member.directory) {
                // Folders are made here and not by the writer, so earlier files must be finished
                // first to keep the events in member order. The writer is then told that this
                // index has been reported.
                if (!writer.Settle()) return Stopped();
                if (!fs_.Exists(output) && !CreateFolderChain(fs_, output)) return Final(0);
                if (!Raise(member.index)) return Stopped();
                writer.EventRaised(member.index);
                continue;
            }

            FileJob job;
            job.index = member.index;
            job.path = std::move(output);
            job.attributes = member.attributes;
            job.times = member.times;
            job.crc = member.crc;
            job.size = member.uncompressedSize;
            job.relativeTo = currentDirectory;
            writer.Begin(std::move(job));
            const DecodeResult decoded = decoder.Decode(*source, member, writer);
            // Called after a failed decode too, so that the writer learns the file is not whole.
            // The loop then goes by the writer's state, not by the decode result.
            writer.End(decoded == DecodeResult::Whole);
            if (writer.Stopped()) return Stopped();
        }
    }

    // The writer's callback for a file; false means that the walk must not go on.
    bool Finished(std::uint32_t index, bool written) override {
        if (!written) {
            end_ = End::Failed;
            return false;
        }
        return Raise(index);
    }

    // Keeps to one final event at most, and none after a cancel. The sink may itself be what
    // threw, so a second exception is swallowed.
    std::int32_t FinalAfterException() {
        if (end_ == End::Cancelled || finalRaised_) return end_ == End::Cancelled ? 1 : 0;
        try {
            return Final(0);
        } catch (...) {
            return 0;
        }
    }

private:
    enum class End { None, Failed, Cancelled };

    // Counts the members that can be described, and refuses archives whose members
    // share bytes before anything is written.
    bool Count(ZipReader& zip) {
        std::vector<MemberSpan> spans;
        MemberInfo member;
        while (zip.Next(member) == ZipReader::Step::Described) {
            // A span runs from the local header to the end of the data. A first member with its
            // header at 0, data at 35 and a claimed size of 43 spans 0 to 78, and so collides with
            // a member starting at 39.
            spans.push_back({member.headerOffset, member.dataOffset + member.compressedSize});
            ++count_;
        }
        return !SpansOverlap(std::move(spans));
    }

    bool Raise(std::uint32_t index) {
        if (sink_.Report(ProgressValue(index, count_))) {
            end_ = End::Cancelled;
            return false;
        }
        return true;
    }

    std::int32_t Final(std::int32_t result) {
        // Set before the call, so that a sink that throws here is not called again.
        finalRaised_ = true;
        sink_.Report(ProgressValue(count_, count_));
        return result;
    }

    // The writer stopped: cancelled (no final event) or a member failed.
    std::int32_t Stopped() { return end_ == End::Cancelled ? 1 : Final(0); }

    FileSystem& fs_;
    ProgressSink& sink_;
    std::uint32_t count_ = 0;
    End end_ = End::None;
    bool finalRaised_ = false;
};

// Checks what the writer would: declared size and CRC-32.
class ChecksumOnly final : public PieceReceiver {
public:
    // One buffer is enough, because Submit is done with a piece before it returns.
    std::uint8_t* Acquire() override { return piece_.get(); }
    void Submit(std::uint8_t* piece, std::size_t size) override {
        crc_ = static_cast<std::uint32_t>(crc32(crc_, piece, static_cast<uInt>(size)));
        bytes_ += size;
    }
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
}  // namespace

std::int32_t RunExtraction(FileSystem& fs, ProgressSink& sink, const Text& archivePath, const Text& targetFolder,
                           const WalkOptions& options) {
    // Built outside the try block, so that the handler can still ask how far the run got. The
    // writer is local to Run and is gone by then.
    Extraction extraction(fs, sink);
    try {
        return extraction.Run(archivePath, targetFolder, options);
    } catch (...) {
        return extraction.FinalAfterException();
    }
}

// Returns -1 when the archive cannot be opened or something throws. Folders are not counted and a
// damaged file is passed over, so a folder, a good file and one with a wrong CRC give 1.
std::int64_t InflateAll(ArchiveSource& source) {
    try {
        const auto zip = ZipReader::Open(source);
        if (!zip) return -1;
        MemberDecoder decoder;
        ChecksumOnly receiver;
        MemberInfo member;
        std::int64_t whole = 0;
        while (zip->Next(member) == ZipReader::Step::Described) {
            if (member.directory) continue;
            receiver.Reset();
            if (decoder.Decode(source, member, receiver) == DecodeResult::Whole && receiver.Matches(member)) ++whole;
        }
        return whole;
    } catch (...) {
        return -1;
    }
}
