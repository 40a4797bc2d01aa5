#include "payload/zip/member_stream.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "payload/zip/handoff.h"

namespace {
constexpr std::size_t kMaxAheadMembers = 64;

// Where the reading side puts what it finds: straight into the consumer, or into the
// queue that the walk's thread empties.
class Channel : public PieceReceiver {
public:
    [[nodiscard]] virtual bool Member(const MemberInfo& member) = 0;
    // A member's whole data at once.
    virtual void Whole(WholeData data, std::size_t size) = 0;
    [[nodiscard]] virtual bool End(DecodeResult decoded) = 0;
    virtual void Ended(bool walkedToEnd) = 0;
    // The other side wants nothing more.
    [[nodiscard]] virtual bool Refused() = 0;
};

// One small member, inflated whole by one of the inflating threads.
struct WholeJob {
    MemberInfo member;
    WholeData data;  // null when it must be streamed instead
    bool done = false;
};

// Threads that inflate small members whole, in any order; the walk takes them in its own.
class Inflaters {
public:
    Inflaters(ArchiveSource& source, WholeBuffers& buffers) : source_(source), buffers_(buffers) {}
    Inflaters(const Inflaters&) = delete;
    Inflaters& operator=(const Inflaters&) = delete;

    ~Inflaters() {
        {
            std::lock_guard<HandoffLock> lock(mutex_);
            quit_ = true;
        }
        toWorkers_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // False when not even one thread could start: then nothing is inflated ahead.
    [[nodiscard]] bool Start(unsigned count) {
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
        } catch (...) {
        }
        return !threads_.empty();
    }

    void Submit(const std::shared_ptr<WholeJob>& job) {
        {
            std::lock_guard<HandoffLock> lock(mutex_);
            jobs_.push_back(job);
        }
        toWorkers_.notify_one();
    }

    void Wait(const WholeJob& job) {
        std::unique_lock<HandoffLock> lock(mutex_);
        while (!job.done) {
            waiting_ = true;
            toOrderer_.wait(lock);
            waiting_ = false;
        }
    }

private:
    void Work() {
        std::unique_ptr<MemberDecoder> decoder;
        try {
            decoder = std::make_unique<MemberDecoder>();
        } catch (...) {
        }
        std::unique_lock<HandoffLock> lock(mutex_);
        for (;;) {
            while (!quit_ && jobs_.empty()) toWorkers_.wait(lock);
            if (quit_) return;
            const std::shared_ptr<WholeJob> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            WholeData data;
            try {
                if (decoder) data = decoder->InflateWhole(source_, job->member, buffers_);
            } catch (...) {
            }
            lock.lock();
            job->data = std::move(data);  // on failure the walk streams it and finds out why
            job->done = true;
            if (waiting_) toOrderer_.notify_one();
        }
    }

    ArchiveSource& source_;
    WholeBuffers& buffers_;
    HandoffLock mutex_;
    HandoffSignal toWorkers_;
    HandoffSignal toOrderer_;
    std::deque<std::shared_ptr<WholeJob>> jobs_;
    bool waiting_ = false;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

// Only for members that InflatesWhole, whose sizes are small.
std::size_t AheadCost(const MemberInfo& member) {
    return static_cast<std::size_t>(member.compressedSize + member.uncompressedSize);
}

// Reads the members in order and hands each on in order. With inflaters, the small
// members after the current one are given to them, as many as the limits allow.
void Produce(ZipReader& zip, ArchiveSource& source, std::uint32_t count, Channel& out, Inflaters* inflaters,
             WholeBuffers& buffers, const std::vector<bool>& leave) {
    const auto left = [&](const MemberInfo& member) { return member.index < leave.size() && leave[member.index]; };
    struct Ahead {
        MemberInfo member;
        std::shared_ptr<WholeJob> job;
    };
    MemberDecoder decoder;
    std::deque<Ahead> window;
    std::size_t aheadBytes = 0;
    bool more = true;
    bool walkedToEnd = false;
    for (;;) {
        while (more && (window.empty() ||
                        (inflaters && window.size() < kMaxAheadMembers && aheadBytes < kAheadBytes))) {
            Ahead ahead;
            const ZipReader::Step step = zip.Next(ahead.member);
            if (step != ZipReader::Step::Described || ahead.member.index >= count) {
                more = false;
                walkedToEnd = step == ZipReader::Step::End;
                break;
            }
            if (inflaters && !left(ahead.member) && MemberDecoder::InflatesWhole(ahead.member)) {
                ahead.job = std::make_shared<WholeJob>();
                ahead.job->member = ahead.member;
                aheadBytes += AheadCost(ahead.member);
                inflaters->Submit(ahead.job);
            }
            window.push_back(std::move(ahead));
        }
        if (window.empty()) {
            out.Ended(walkedToEnd);
            return;
        }
        const Ahead ahead = std::move(window.front());
        window.pop_front();
        const MemberInfo& member = ahead.member;
        if (!out.Member(member)) return;
        if (member.directory || left(member)) continue;
        WholeData whole;
        if (ahead.job) {
            inflaters->Wait(*ahead.job);
            aheadBytes -= AheadCost(member);
            whole = std::move(ahead.job->data);
        } else if (MemberDecoder::InflatesWhole(member)) {
            whole = decoder.InflateWhole(source, member, buffers);
        }
        DecodeResult decoded = DecodeResult::Whole;
        if (whole) out.Whole(std::move(whole), static_cast<std::size_t>(member.uncompressedSize));
        else decoded = decoder.Decode(source, member, out);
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
    void Whole(WholeData data, std::size_t size) override { Submit(data.get(), size); }
    bool End(DecodeResult decoded) override { return consumer_.End(decoded); }
    void Ended(bool walkedToEnd) override { consumer_.Ended(walkedToEnd); }
    bool Refused() override { return refused_; }

private:
    MemberConsumer& consumer_;
    std::unique_ptr<std::uint8_t[]> piece_ = std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize);
    bool refused_ = false;
};

// Each side sleeps only when it has nothing to do, and is woken only once a batch of
// work waits for it or a member is complete: under Wine every wake-up is a round trip
// to the server, and one per piece would cost more than the overlap gains.
class ReadAhead final : public Channel {
public:
    static constexpr std::size_t kWakeBatch = 4;
    static constexpr std::size_t kMaxItems = 256;

    ReadAhead() {
        pool_.reserve(kPoolPieces);
        for (std::size_t i = 0; i < kPoolPieces; ++i) {
            pool_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize));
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

    [[nodiscard]] bool Start(ZipReader& zip, ArchiveSource& source, std::uint32_t count, const std::vector<bool>& leave) {
        try {
            thread_ = std::thread([this, &zip, &source, count, &leave] {
                try {
                    Inflaters inflaters(source, buffers_);
                    Produce(zip, source, count, *this, inflaters.Start(AheadInflaters()) ? &inflaters : nullptr,
                            buffers_, leave);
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
        Taken taken;
        for (;;) {
            {
                std::unique_lock<HandoffLock> lock(mutex_);
                GiveBack(taken);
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
                    taken.pieces.push_back(item.piece);
                    break;
                case Kind::Whole:
                    go = consumer.Piece(item.whole.get(), item.size);
                    item.whole.reset();
                    taken.wholeBytes += item.size;
                    break;
                case Kind::End: go = consumer.End(item.decoded); break;
                case Kind::Ended: consumer.Ended(item.walkedToEnd); return;
                }
                if (!go) return;
                batch.pop_front();
                if (taken.pieces.size() >= kWakeBatch || taken.wholeBytes >= kQueuedWholeBytes / 4) {
                    std::lock_guard<HandoffLock> lock(mutex_);
                    GiveBack(taken);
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
        static_cast<void>(Push(std::move(item)));  // a refusal shows in Refused
    }
    void Whole(WholeData data, std::size_t size) override {
        Item item;
        item.kind = Kind::Whole;
        item.whole = std::move(data);
        item.size = size;
        static_cast<void>(Push(std::move(item)));  // a refusal shows in Refused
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
        static_cast<void>(Push(std::move(item)));  // the last item: nothing follows either way
    }
    bool Refused() override {
        std::lock_guard<HandoffLock> lock(mutex_);
        return quit_;
    }

private:
    enum class Kind { Member, Piece, Whole, End, Ended };
    struct Item {
        Kind kind = Kind::Piece;
        MemberInfo member;
        std::uint8_t* piece = nullptr;
        WholeData whole;
        std::size_t size = 0;
        DecodeResult decoded = DecodeResult::Whole;
        bool walkedToEnd = false;
    };
    // What the walk has finished with since it last gave back.
    struct Taken {
        std::vector<std::uint8_t*> pieces;
        std::size_t wholeBytes = 0;
    };

    [[nodiscard]] bool Push(Item item) {
        std::unique_lock<HandoffLock> lock(mutex_);
        // Pieces have room by construction; the rest wait while the queue is full, and a
        // whole member while those queued before it hold too much (unless none is queued).
        const auto full = [&] {
            if (item.kind == Kind::Piece) return false;
            if (queue_.size() >= kMaxItems) return true;
            return item.kind == Kind::Whole && queuedWholeBytes_ > 0 &&
                   queuedWholeBytes_ + item.size > kQueuedWholeBytes;
        };
        while (!quit_ && full()) Sleep(lock);
        if (quit_) return false;
        if (item.kind == Kind::Whole) queuedWholeBytes_ += item.size;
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
    void GiveBack(Taken& taken) {
        free_.insert(free_.end(), taken.pieces.begin(), taken.pieces.end());
        queuedWholeBytes_ -= taken.wholeBytes;
        const bool worth = taken.wholeBytes > 0 || free_.size() >= kWakeBatch;
        taken.pieces.clear();
        taken.wholeBytes = 0;
        if (producerWaiting_ && worth) toProducer_.notify_one();
    }

    WholeBuffers buffers_;  // first: what the queue holds goes back to it
    std::vector<std::unique_ptr<std::uint8_t[]>> pool_;
    HandoffLock mutex_;
    HandoffSignal toProducer_;
    HandoffSignal toConsumer_;
    std::deque<Item> queue_;
    std::vector<std::uint8_t*> free_;
    std::size_t queuedWholeBytes_ = 0;
    bool producerWaiting_ = false;
    bool consumerWaiting_ = false;
    bool producerDone_ = false;
    bool quit_ = false;
    std::thread thread_;
};
}  // namespace

unsigned AheadInflaters() {
    const unsigned cores = std::thread::hardware_concurrency();
    // The walk's thread and the reading thread have a core each where there are enough.
    return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 3u);
}

void StreamMembers(ZipReader& zip, ArchiveSource& source, std::uint32_t count, MemberConsumer& consumer,
                   bool overlap, const std::vector<bool>& leave) {
    if (overlap) {
        ReadAhead ahead;
        if (ahead.Start(zip, source, count, leave)) {
            ahead.Deliver(consumer);
            return;
        }
    }
    WholeBuffers buffers;
    Direct direct(consumer);
    Produce(zip, source, count, direct, nullptr, buffers, leave);
}
