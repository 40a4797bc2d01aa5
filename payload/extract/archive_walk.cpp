#include "payload/extract/archive_walk.h"

#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "payload/extract/folder_chain.h"
#include "payload/zip/end_records.h"
#include "payload/zip/little_endian.h"
#include "payload/zip/member_decoder.h"
#include "payload/extract/member_names.h"
#include "payload/zip/member_stream.h"
#include "payload/extract/member_writer.h"
#include "payload/zip/zip_reader.h"

namespace {
constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::size_t kArchiveTestBytes = 32;

// The first 32 bytes: a local header, and at offset 24 the upper half of the first
// member's size followed by its name length, which together are at least 65,536.
bool PassesArchiveTest(ArchiveSource& source) {
    std::uint8_t head[kArchiveTestBytes];
    std::size_t have = 0;
    // ReadAt may deliver less than it was asked for, so the loop goes on until all 32 bytes are
    // there. A file that ends earlier fails the test.
    while (have < sizeof head) {
        const std::ptrdiff_t got = source.ReadAt(have, head + have, sizeof head - have);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    // A name length of 5 and a size below 65,536 read as 5 * 65,536 = 327,680. Because the
    // comparison is signed, a name length of 32,768 or more turns the value negative and fails.
    return Le32(head) == kLocalHeaderSignature && static_cast<std::int32_t>(Le32(head + 24)) >= 1;
}

bool IsEmptyArchive(ArchiveSource& source) {
    const std::optional<EndRecords> ends = ReadEndRecords(source);
    return ends && ends->entries == 0 && ends->centralSize == 0;
}

class Extraction final : public MemberConsumer {
public:
    Extraction(FileSystem& fs, ProgressSink& sink) : fs_(fs), sink_(sink) {}

    WalkResult Run(const Text& archivePath, const Text& target, const WalkOptions& options) {
        if (archivePath.empty() || target.empty()) return WalkResult::NoArchive;
        if (!fs_.Exists(archivePath)) return Final(WalkResult::NoArchive);
        if (!fs_.Exists(target) && !CreateFolderChain(fs_, target)) return Final(WalkResult::Failed);

        refusedName_ = options.refusedName;
        const auto source = fs_.OpenArchive(archivePath);
        if (!source) return Final(WalkResult::Failed);
        const bool headed = PassesArchiveTest(*source);
        const auto zip = ZipReader::Open(*source);
        // Whole archives of a kind not taken, told apart from damaged ones. minizip opens
        // no archive that is nothing but an end record.
        if ((zip && zip->EntryCount() == 0) || (!zip && IsEmptyArchive(*source)))
            return Refuse({.refusal = Refusal::NoMembers});
        if (zip && zip->BytesBefore() > 0) {
            MemberInfo first;
            if (zip->Next(first) == ZipReader::Step::Described) return Refuse({.refusal = Refusal::DataInFront});
            return Final(WalkResult::Failed);
        }
        if (!headed || !zip) return Final(WalkResult::Failed);

        if (!fs_.FullPath(target, targetFull_)) return Final(WalkResult::Failed);
        target_ = target;

        std::vector<MemberAhead> ahead;
        if (!Count(*zip, options.ahead ? &ahead : nullptr)) return Final(WalkResult::Failed);
        zip->Rewind();
        if (options.ahead) {
            leave_ = options.ahead->AlreadyThere(ahead);
            leave_.resize(count_, false);
        }

        // Destroyed before an exception's final event, so that an open file is closed first.
        MemberWriter writer(fs_);
        writer_ = &writer;
        StreamMembers(*zip, *source, count_, *this, options.overlapWrites, leave_);
        writer_ = nullptr;
        return result_;
    }

    bool Member(const MemberInfo& member) override {
        sink_.Pulse();
        Text name;
        Text output;
        Text outputFull;
        if (const NameVerdict verdict = DecodeMemberName(member.nameBytes, member.utf8Name, name);
            verdict != NameVerdict::Accepted) {
            Note({.refusal = Refusal::BadName,
                  .verdict = verdict,
                  .name = ShownMemberName(member.nameBytes, member.utf8Name)});
            return Fail();
        }
        if (clash_ && clash_->index == member.index) {
            Note(clash_->refusal);
            return Fail();
        }
        if (!fs_.FullPath(output = OutputPath(target_, name), outputFull) ||
            !IsInsideFolder(outputFull, targetFull_, member.directory))
            return Fail();

        if (member.directory) {
            if (!fs_.Exists(output) && !CreateFolderChain(fs_, output)) return Fail();
            return Raise(member.index);
        }
        if (Left(member.index)) return Raise(member.index);

        if (!CreateMemberFolders(fs_, target_, targetFull_, output, knownFolders_)) return Fail();

        FileJob job;
        job.path = std::move(output);
        job.attributes = member.attributes;
        job.times = member.times;
        job.size = member.uncompressedSize;
        job.crc = member.crc;
        current_ = member.index;
        return writer_->Open(std::move(job)) || Fail();
    }

    bool Piece(const std::uint8_t* data, std::size_t size) override {
        sink_.Pulse();
        if (writer_->Write(data, size)) return true;
        static_cast<void>(writer_->Close(false));  // the member has failed already
        return Fail();
    }

    // Close runs for a damaged member too, so that its file is released before the final report.
    bool End(DecodeResult decoded) override {
        if (!writer_->Close(decoded == DecodeResult::Whole)) return Fail();
        return Raise(current_);
    }

    void Ended(bool walkedToEnd) override {
        // A member that cannot be described leaves the rest unwritten.
        if (!walkedToEnd && undescribed_ && undescribed_->problem != EntryProblem::Damaged) {
            const Undescribed& entry = *undescribed_;
            Note({.refusal = entry.problem == EntryProblem::Encrypted ? Refusal::Encrypted : Refusal::Method,
                  .name = ShownMemberName(entry.nameBytes, entry.utf8Name),
                  .method = entry.method});
        }
        result_ = Final(walkedToEnd ? WalkResult::Finished : WalkResult::Failed);
    }

    // Runs inside the catch block of RunExtraction and lets nothing escape. A cancelled walk still
    // counts as Finished; if the final report was already begun, even if it was the call that
    // threw, the result is Failed without another report.
    WalkResult FinalAfterException() {
        if (end_ == Ending::Cancelled || finalRaised_)
            return end_ == Ending::Cancelled ? WalkResult::Finished : WalkResult::Failed;
        try {
            return Final(WalkResult::Failed);
        } catch (...) {
            return WalkResult::Failed;
        }
    }

private:
    enum class Ending { None, Failed, Cancelled };

    // A clash found while counting, refused when the walk comes to its later member.
    struct Clash {
        std::uint32_t index = 0;
        RefusedName refusal;
    };
    // What one name key is so far, and the first member that made it so.
    struct Claim {
        bool folder = false;
        Text name;
    };

    // Counts the members that can be described, and refuses archives whose members
    // share bytes before anything is written. Notes why the count stopped, and the first
    // member whose name clashes with an earlier one's; `ahead` gets where each would go.
    bool Count(ZipReader& zip, std::vector<MemberAhead>* ahead) {
        std::vector<MemberSpan> spans;
        std::unordered_map<Text, Claim> claims;
        MemberInfo member;
        ZipReader::Step step;
        while ((step = zip.Next(member)) == ZipReader::Step::Described) {
            sink_.Pulse();
            spans.push_back({member.headerOffset, member.dataOffset + member.compressedSize});
            if (!clash_) FindClash(member, claims);
            ++count_;
            if (ahead) ahead->push_back(Ahead(member));
        }
        if (step == ZipReader::Step::Undescribable) undescribed_ = zip.WhyUndescribable();
        return !SpansOverlap(std::move(spans));
    }

    // Each level of the name claims its key as a folder, the last one as what the member
    // is; a key claimed as a file and as anything else is a clash. Names the walk refuses
    // anyway claim nothing.
    void FindClash(const MemberInfo& member, std::unordered_map<Text, Claim>& claims) {
        Text name;
        if (DecodeMemberName(member.nameBytes, member.utf8Name, name) != NameVerdict::Accepted) return;
        const Text key = NameKey(name);
        for (std::size_t end = 0; end < key.size(); ++end) {
            end = std::min(key.find(L'\\', end), key.size());
            const bool folder = end < key.size() || member.directory;
            const auto [claim, added] = claims.try_emplace(key.substr(0, end), Claim{folder, name});
            if (added || (claim->second.folder && folder)) continue;
            RefusedName refusal{.refusal = claim->second.folder == folder ? Refusal::SameName : Refusal::FileAndFolder,
                                .name = CutShortForMessage(claim->second.name),
                                .otherName = CutShortForMessage(name)};
            clash_ = Clash{member.index, std::move(refusal)};
            return;
        }
    }

    void Note(RefusedName refusal) {
        if (refusedName_) *refusedName_ = std::move(refusal);
    }

    WalkResult Refuse(RefusedName refusal) {
        Note(std::move(refusal));
        return Final(WalkResult::Failed);
    }

    // Where the member goes, as Member will find it; nothing for a name it refuses.
    MemberAhead Ahead(const MemberInfo& member) {
        MemberAhead ahead;
        ahead.folder = member.directory;
        ahead.size = member.uncompressedSize;
        ahead.crc = member.crc;
        Text name;
        Text full;
        if (DecodeMemberName(member.nameBytes, member.utf8Name, name) == NameVerdict::Accepted &&
            fs_.FullPath(OutputPath(target_, name), full) && IsInsideFolder(full, targetFull_, member.directory))
            ahead.full = WithoutTrailingSeparators(std::move(full));
        return ahead;
    }

    [[nodiscard]] bool Left(std::uint32_t index) const { return index < leave_.size() && leave_[index]; }

    // False, with the result set, when the handler cancelled.
    bool Raise(std::uint32_t index) {
        if (sink_.Report(ProgressValue(index, count_)) == SinkReply::StopAfterThisMember) {
            end_ = Ending::Cancelled;
            result_ = WalkResult::Finished;
            return false;
        }
        return true;
    }

    bool Fail() {
        end_ = Ending::Failed;
        result_ = Final(WalkResult::Failed);
        return false;
    }

    WalkResult Final(WalkResult result) {
        // Set before the report, so that a sink that throws here is not called again by
        // FinalAfterException.
        finalRaised_ = true;
        static_cast<void>(sink_.Report(ProgressValue(count_, count_)));  // the end: nothing left to cancel
        return result;
    }

    FileSystem& fs_;
    ProgressSink& sink_;
    std::uint32_t count_ = 0;
    Ending end_ = Ending::None;
    bool finalRaised_ = false;
    WalkResult result_ = WalkResult::Failed;
    Text target_;
    Text targetFull_;
    std::set<Text> knownFolders_;  // folders of file members found or made so far
    MemberWriter* writer_ = nullptr;
    RefusedName* refusedName_ = nullptr;
    std::optional<Clash> clash_;
    std::optional<Undescribed> undescribed_;  // the entry the count stopped at
    std::uint32_t current_ = 0;  // the file member being written
    std::vector<bool> leave_;    // by index: a file already there as the archive has it
};

}  // namespace

WalkResult RunExtraction(FileSystem& fs, ProgressSink& sink, const Text& archivePath, const Text& targetFolder,
                           const WalkOptions& options) {
    // Declared outside the try block because the handler needs its state; the writer, local to
    // Run, is gone by then.
    Extraction extraction(fs, sink);
    try {
        return extraction.Run(archivePath, targetFolder, options);
    } catch (...) {
        return extraction.FinalAfterException();
    }
}
