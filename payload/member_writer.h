#pragma once
// Writes file members, on a second thread so that writing and closing one member hide
// behind inflating, while every order a handler can see stays as if it were one thread:
// a member is created only after the previous member's event, it is written in the
// pieces the decoder made, and it is written, timed and closed before its own event.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "payload/file_system.h"
#include "payload/member_decoder.h"

struct FileJob {
    std::uint32_t index = 0;
    Text path;
    std::uint32_t attributes = 0;
    FileTimes times;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    // For an output path relative to the current directory: that directory, under
    // which the path's missing folders are made first.
    std::optional<Text> relativeTo;
};

// Told, on the walk's own thread, that a member is finished; returns false to stop.
class MemberDone {
public:
    virtual ~MemberDone() = default;
    virtual bool Finished(std::uint32_t index, bool written) = 0;
};

class MemberWriter final : public PieceReceiver {
public:
    static constexpr std::size_t kQueuedPieces = 16;

    // Without `overlap` (or when no thread can be started) everything runs inline.
    MemberWriter(FileSystem& fs, MemberDone& done, bool overlap);
    ~MemberWriter() override;
    MemberWriter(const MemberWriter&) = delete;
    MemberWriter& operator=(const MemberWriter&) = delete;

    // Starts a member; its pieces follow through Acquire and Submit, then End.
    void Begin(FileJob job);
    std::uint8_t* Acquire() override;
    void Submit(std::uint8_t* piece, std::size_t size) override;
    void End(bool decodedWhole);
    // Waits until every member begun is finished and reported. False once stopped.
    bool Settle();
    // The walk raised the event of a member that did not go through the writer.
    void EventRaised(std::uint32_t index);
    [[nodiscard]] bool Stopped() const { return stopped_; }

private:
    enum class Kind { Begin, Piece, End };
    struct Item {
        Kind kind = Kind::Piece;
        FileJob job;
        std::uint8_t* piece = nullptr;
        std::size_t size = 0;
        bool whole = false;
    };
    struct Finish {
        std::uint32_t index = 0;
        bool written = false;
    };
    // The member being written, owned by whoever writes.
    struct Current {
        FileJob job;
        std::unique_ptr<OutputFile> file;
        bool failed = false;
        std::uint64_t bytes = 0;
        std::uint32_t crc = 0;
    };

    void Run();
    void Process(Item& item, Current& current);
    void Open(const FileJob& job, Current& current);
    bool Close(Current& current, bool decodedWhole);
    // Reports finished members; called with the lock held, releases it around the call.
    bool ReportFinished(std::unique_lock<std::mutex>& lock);

    FileSystem& fs_;
    MemberDone& done_;
    bool stopped_ = false;
    std::uint32_t begun_ = 0;     // members begun
    std::uint32_t reported_ = 0;  // members finished and reported

    // Inline mode.
    std::unique_ptr<std::uint8_t[]> inlinePiece_;
    Current inline_;

    // Overlapped mode; all below under mutex_.
    std::mutex mutex_;
    std::condition_variable toWriter_;
    std::condition_variable toWalk_;
    std::deque<Item> queue_;
    std::deque<Finish> finished_;
    std::vector<std::unique_ptr<std::uint8_t[]>> pieces_;
    std::vector<std::uint8_t*> free_;
    std::uint32_t gate_ = 0;  // the writer may create members up to this index
    std::uint32_t decoding_ = 0;      // the member the walk is decoding
    std::uint32_t givenUp_ = kNone;  // a member the writer can no longer write
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    bool quit_ = false;
    std::thread thread_;
};
