#include "payload/zip/member_stream.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "payload/zip/handoff.h"

namespace {
// Where the reading side puts what it finds: straight into the consumer, or into the
// queue that the walk's thread empties.
class Channel : public PieceReceiver {
public:
    virtual bool Member(const MemberInfo& member) = 0;
    virtual bool End(DecodeResult decoded) = 0;
    virtual void Ended(bool walkedToEnd) = 0;
    // The other side wants nothing more.
    [[nodiscard]] virtual bool Refused() = 0;
};

void Produce(ZipReader& zip, ArchiveSource& source, std::uint32_t count, Channel& out) {
    MemberDecoder decoder;
    MemberInfo member;
    for (;;) {
        const ZipReader::Step step = zip.Next(member);
        if (step != ZipReader::Step::Described || member.index >= count) {
            out.Ended(step == ZipReader::Step::End);
            return;
        }
        if (!out.Member(member)) return;
        if (member.directory) continue;
        const DecodeResult decoded = decoder.Decode(source, member, out);
        if (out.Refused() || !out.End(decoded)) return;
    }
}

class Direct final : public Channel {
public:
    explicit Direct(MemberConsumer& consumer) : consumer_(consumer) {}
    bool Member(const MemberInfo& member) override { return consumer_.Member(member); }
    std::uint8_t* Acquire() override { return refused_ ? nullptr : piece_.get(); }
    void Submit(std::uint8_t* piece, std::size_t size) override {
        if (!refused_ && !consumer_.Piece(piece, size)) refused_ = true;
    }
    bool End(DecodeResult decoded) override { return consumer_.End(decoded); }
    void Ended(bool walkedToEnd) override { consumer_.Ended(walkedToEnd); }
    bool Refused() override { return refused_; }

private:
    MemberConsumer& consumer_;
    std::unique_ptr<std::uint8_t[]> piece_ = std::make_unique<std::uint8_t[]>(kPieceSize);
    bool refused_ = false;
};

// Each side sleeps only when it has nothing to do, and is woken only once a batch of
// work waits for it or a member is complete: under Wine every wake-up is a round trip
// to the server, and one per piece would cost more than the overlap gains.
class ReadAhead final : public Channel {
public:
    static constexpr std::size_t kWakeBatch = 8;
    static constexpr std::size_t kMaxItems = 2 * kPoolPieces;

    ReadAhead() {
        pool_.reserve(kPoolPieces);
        for (std::size_t i = 0; i < kPoolPieces; ++i) {
            pool_.push_back(std::make_unique<std::uint8_t[]>(kPieceSize));
            free_.push_back(pool_.back().get());
        }
    }

    ~ReadAhead() override {
        {
            std::lock_guard<HandoffLock> lock(mutex_);
            quit_ = true;
        }
        toProducer_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    bool Start(ZipReader& zip, ArchiveSource& source, std::uint32_t count) {
        try {
            thread_ = std::thread([this, &zip, &source, count] {
                try {
                    Produce(zip, source, count, *this);
                } catch (...) {
                }
                std::lock_guard<HandoffLock> lock(mutex_);
                producerDone_ = true;
                toConsumer_.notify_all();
            });
        } catch (...) {
            return false;
        }
        return true;
    }

    // On the walk's thread: hands every item to the consumer until it or the walk ends.
    void Deliver(MemberConsumer& consumer) {
        std::deque<Item> batch;
        std::vector<std::uint8_t*> used;
        for (;;) {
            {
                std::unique_lock<HandoffLock> lock(mutex_);
                GiveBack(used);
                while (queue_.empty() && !producerDone_) {
                    if (producerWaiting_) toProducer_.notify_one();
                    consumerWaiting_ = true;
                    toConsumer_.wait(lock);
                    consumerWaiting_ = false;
                }
                if (queue_.empty()) {
                    // The reading side failed without a word: the walk cannot go on.
                    lock.unlock();
                    consumer.Ended(false);
                    return;
                }
                batch.swap(queue_);
                if (producerWaiting_) toProducer_.notify_one();
            }
            while (!batch.empty()) {
                Item& item = batch.front();
                bool go = true;
                switch (item.kind) {
                case Kind::Member: go = consumer.Member(item.member); break;
                case Kind::Piece:
                    go = consumer.Piece(item.piece, item.size);
                    used.push_back(item.piece);
                    break;
                case Kind::End: go = consumer.End(item.decoded); break;
                case Kind::Ended: consumer.Ended(item.walkedToEnd); return;
                }
                if (!go) return;
                batch.pop_front();
                if (used.size() >= kWakeBatch) {
                    std::lock_guard<HandoffLock> lock(mutex_);
                    GiveBack(used);
                }
            }
        }
    }

    // The reading side, on its own thread.
    bool Member(const MemberInfo& member) override {
        Item item;
        item.kind = Kind::Member;
        item.member = member;
        return Push(std::move(item));
    }
    std::uint8_t* Acquire() override {
        std::unique_lock<HandoffLock> lock(mutex_);
        while (!quit_ && (free_.empty() || queue_.size() >= kMaxItems)) Sleep(lock);
        if (quit_) return nullptr;
        std::uint8_t* piece = free_.back();
        free_.pop_back();
        return piece;
    }
    void Submit(std::uint8_t* piece, std::size_t size) override {
        Item item;
        item.kind = Kind::Piece;
        item.piece = piece;
        item.size = size;
        Push(std::move(item));
    }
    bool End(DecodeResult decoded) override {
        Item item;
        item.kind = Kind::End;
        item.decoded = decoded;
        return Push(std::move(item));
    }
    void Ended(bool walkedToEnd) override {
        Item item;
        item.kind = Kind::Ended;
        item.walkedToEnd = walkedToEnd;
        Push(std::move(item));
    }
    bool Refused() override {
        std::lock_guard<HandoffLock> lock(mutex_);
        return quit_;
    }

private:
    enum class Kind { Member, Piece, End, Ended };
    struct Item {
        Kind kind = Kind::Piece;
        MemberInfo member;
        std::uint8_t* piece = nullptr;
        std::size_t size = 0;
        DecodeResult decoded = DecodeResult::Whole;
        bool walkedToEnd = false;
    };

    bool Push(Item item) {
        std::unique_lock<HandoffLock> lock(mutex_);
        // Pieces have room by construction; the rest wait while the queue is full.
        while (!quit_ && item.kind != Kind::Piece && queue_.size() >= kMaxItems) Sleep(lock);
        if (quit_) return false;
        const bool wake = item.kind != Kind::Piece || queue_.size() + 1 >= kWakeBatch;
        queue_.push_back(std::move(item));
        if (wake && consumerWaiting_) {
            lock.unlock();
            toConsumer_.notify_one();
        }
        return true;
    }

    // The reading side waits; whatever it queued so far goes to the walk first.
    void Sleep(std::unique_lock<HandoffLock>& lock) {
        if (consumerWaiting_ && !queue_.empty()) toConsumer_.notify_one();
        producerWaiting_ = true;
        toProducer_.wait(lock);
        producerWaiting_ = false;
    }

    // With the lock held.
    void GiveBack(std::vector<std::uint8_t*>& used) {
        free_.insert(free_.end(), used.begin(), used.end());
        used.clear();
        if (producerWaiting_ && free_.size() >= kWakeBatch) toProducer_.notify_one();
    }

    std::vector<std::unique_ptr<std::uint8_t[]>> pool_;
    HandoffLock mutex_;
    HandoffSignal toProducer_;
    HandoffSignal toConsumer_;
    std::deque<Item> queue_;
    std::vector<std::uint8_t*> free_;
    bool producerWaiting_ = false;
    bool consumerWaiting_ = false;
    bool producerDone_ = false;
    bool quit_ = false;
    std::thread thread_;
};
}  // namespace

void StreamMembers(ZipReader& zip, ArchiveSource& source, std::uint32_t count, MemberConsumer& consumer,
                   bool overlap) {
    if (overlap) {
        ReadAhead ahead;
        if (ahead.Start(zip, source, count)) {
            ahead.Deliver(consumer);
            return;
        }
    }
    Direct direct(consumer);
    Produce(zip, source, count, direct);
}
