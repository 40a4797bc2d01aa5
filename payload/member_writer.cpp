/*
 * Runs file output as a queue: the walk's calls become Begin, Piece and End items, which Run takes
 * in order and passes to Process to open, write and close the file. Pieces circulate from free_
 * through the decoder and queue_ back to free_, while results return through finished_, which the
 * walk drains in Acquire and Settle. mutex_ guards this shared state; toWriter_ wakes the thread
 * and toWalk_ the walk. Without a thread the same Open, Process and Close run inside the calls.
 * Each Begin needs its End, or Settle never sees its two counts meet.
 */
#include "payload/member_writer.h"

#include <zlib.h>

#include "payload/folder_chain.h"

MemberWriter::MemberWriter(FileSystem& fs, MemberDone& done, bool overlap) : fs_(fs), done_(done) {
    if (overlap) {
        for (std::size_t i = 0; i < kQueuedPieces; ++i) {
            pieces_.push_back(std::make_unique<std::uint8_t[]>(kPieceSize));
            free_.push_back(pieces_.back().get());
        }
        try {
            thread_ = std::thread(&MemberWriter::Run, this);
        } catch (...) {
            // Without a thread the queue's pieces have no use, so they are released; the unstarted
            // thread_ is what selects inline mode from here on.
            pieces_.clear();
            free_.clear();
        }
    }
    // One piece is enough inline, as Submit is done with it before it returns.
    if (!thread_.joinable()) inlinePiece_ = std::make_unique<std::uint8_t[]>(kPieceSize);
}

MemberWriter::~MemberWriter() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so the thread cannot miss it between testing its condition and
            // going to sleep. Items still queued are dropped.
            quit_ = true;
        }
        toWriter_.notify_all();
        thread_.join();
    }
}

void MemberWriter::Begin(FileJob job) {
    ++begun_;
    if (!thread_.joinable()) {
        Open(job, inline_);
        return;
    }
    std::lock_guard lock(mutex_);
    // Acquire compares this with givenUp_, so the failure of an earlier member does not stop this
    // one.
    decoding_ = job.index;
    Item item;
    item.kind = Kind::Begin;
    item.job = std::move(job);
    queue_.push_back(std::move(item));
    toWriter_.notify_one();
}

std::uint8_t* MemberWriter::Acquire() {
    if (!thread_.joinable()) return (stopped_ || inline_.failed) ? nullptr : inlinePiece_.get();
    std::unique_lock lock(mutex_);
    for (;;) {
        // Reporting comes before waiting: the thread may be holding back the next Begin until this
        // event, with every piece queued behind it, and then no piece would ever come free.
        if (!ReportFinished(lock)) return nullptr;
        if (givenUp_ == decoding_) return nullptr;
        if (!free_.empty()) {
            std::uint8_t* piece = free_.back();
            free_.pop_back();
            return piece;
        }
        toWalk_.wait(lock);
    }
}

// A size of 0 writes nothing but still brings the piece back to free_ by way of the queue.
void MemberWriter::Submit(std::uint8_t* piece, std::size_t size) {
    if (!thread_.joinable()) {
        Item item;
        item.piece = piece;
        item.size = size;
        Process(item, inline_);
        return;
    }
    std::lock_guard lock(mutex_);
    Item item;
    item.piece = piece;
    item.size = size;
    queue_.push_back(std::move(item));
    toWriter_.notify_one();
}

// Inline, the member is closed and reported before this returns; with a thread, its event comes in
// a later Acquire or Settle.
void MemberWriter::End(bool decodedWhole) {
    if (!thread_.joinable()) {
        const bool written = Close(inline_, decodedWhole);
        ++reported_;
        if (!done_.Finished(inline_.job.index, written)) stopped_ = true;
        inline_ = Current{};
        return;
    }
    std::lock_guard lock(mutex_);
    Item item;
    item.kind = Kind::End;
    item.whole = decodedWhole;
    queue_.push_back(std::move(item));
    toWriter_.notify_one();
}

bool MemberWriter::Settle() {
    if (!thread_.joinable()) return !stopped_;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!ReportFinished(lock)) return false;
        if (reported_ == begun_) return true;
        toWalk_.wait(lock);
    }
}

void MemberWriter::EventRaised(std::uint32_t index) {
    if (!thread_.joinable()) return;
    std::lock_guard lock(mutex_);
    // Only ever raised here: the event of member 4 makes the gate 5, so member 5 may be created.
    if (index + 1 > gate_) gate_ = index + 1;
    toWriter_.notify_all();
}

bool MemberWriter::ReportFinished(std::unique_lock<std::mutex>& lock) {
    while (!stopped_ && !finished_.empty()) {
        const Finish finish = finished_.front();
        finished_.pop_front();
        ++reported_;
        // The handler runs unlocked so that the thread can go on writing meanwhile; the gate moves
        // only after it has returned.
        lock.unlock();
        const bool go = done_.Finished(finish.index, finish.written);
        lock.lock();
        if (!go) {
            stopped_ = true;
            // Nothing queued after a stop may touch the disk.
            quit_ = true;
            toWriter_.notify_all();
        } else {
            gate_ = finish.index + 1;
            toWriter_.notify_all();
        }
    }
    return !stopped_;
}

void MemberWriter::Run() {
    Current current;
    std::unique_lock lock(mutex_);
    for (;;) {
        toWriter_.wait(lock, [&] {
            if (quit_) return true;
            if (queue_.empty()) return false;
            // A member is created only once the one before it has had its event.
            return queue_.front().kind != Kind::Begin || queue_.front().job.index <= gate_;
        });
        if (quit_) return;  // `current` closes whatever is open
        // Moved out of the queue so that the disk work runs unlocked and the walk can keep
        // queueing.
        Item item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        Process(item, current);
        lock.lock();
        if (item.piece) free_.push_back(item.piece);
        // Lets Acquire refuse further pieces early; a failure at End travels through finished_
        // instead.
        if (item.kind != Kind::End && current.failed) givenUp_ = current.job.index;
        if (item.kind == Kind::End) {
            finished_.push_back({current.job.index, !current.failed});
            current = Current{};
        }
        toWalk_.notify_all();
    }
}

// Exceptions become a failed member here, since one leaving the thread function would end the
// program.
void MemberWriter::Process(Item& item, Current& current) {
    try {
        switch (item.kind) {
        case Kind::Begin:
            Open(item.job, current);
            break;
        case Kind::Piece:
            // After a failure the remaining pieces pass through unwritten, so that Run still
            // recycles them.
            if (current.failed || !current.file || item.size == 0) break;
            if (!current.file->Write(item.piece, item.size)) {
                current.failed = true;
                break;
            }
            current.crc = static_cast<std::uint32_t>(crc32(current.crc, item.piece, static_cast<uInt>(item.size)));
            current.bytes += item.size;
            break;
        case Kind::End:
            current.failed = !Close(current, item.whole);
            break;
        }
    } catch (...) {
        current.failed = true;
    }
}

void MemberWriter::Open(const FileJob& job, Current& current) {
    current = Current{};
    current.job = job;
    current.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    try {
        if (job.relativeTo) CreateRelativeFolders(fs_, job.path, *job.relativeTo);
        current.file = fs_.CreateOutput(job.path, job.attributes);
        if (!current.file) {
            // An existing read-only, hidden or system file refuses to be replaced
            // until its attributes are normal.
            fs_.SetAttributes(job.path, kAttrNormal);
            current.file = fs_.CreateOutput(job.path, job.attributes);
        }
    } catch (...) {
        current.file.reset();
    }
    if (!current.file) current.failed = true;
}

bool MemberWriter::Close(Current& current, bool decodedWhole) {
    if (!current.file) return false;
    // The decoder's verdict is not enough: the count and checksum cover the bytes that were
    // written successfully.
    const bool whole = !current.failed && decodedWhole && current.bytes == current.job.size &&
                       current.crc == current.job.crc;
    // Set after the last write, which could change them, and while the file is still open.
    if (whole && current.file->IsDiskFile()) current.file->SetTimes(current.job.times);
    current.file.reset();
    if (!whole) return false;  // a damaged member keeps the attributes it came with
    fs_.SetAttributes(current.job.path, kAttrNormal);
    return true;
}
