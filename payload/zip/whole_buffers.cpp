/*
 * Lends buffers in sizes that double from class to class and keeps returned ones on a list per
 * class. Take pops an idle buffer or allocates one, and the deleter it attaches carries the pool
 * and class back to Give. One lock guards the lists and their byte count; heap calls for buffers
 * stay outside it.
 */
#include "payload/zip/whole_buffers.h"

#include <mutex>

namespace {
constexpr std::uint8_t kOwnSize = 0xFF;  // a buffer above the largest class

std::size_t ClassBytes(std::uint8_t sizeClass) { return WholeBuffers::kSmallest << sizeClass; }
}  // namespace

void WholeRelease::operator()(std::uint8_t* data) const noexcept {
    if (!data) return;
    // kOwnSize must not reach Give, where it would index past the end of idle_.
    if (owner && sizeClass != kOwnSize) owner->Give(data, sizeClass);
    else delete[] data;
}

WholeBuffers::WholeBuffers() {
    // Room for all it may keep, so that taking one back never needs memory.
    for (std::uint8_t sizeClass = 0; sizeClass < kClasses; ++sizeClass)
        idle_[sizeClass].reserve(kKeptBytes / ClassBytes(sizeClass));
}

WholeBuffers::~WholeBuffers() {
    for (std::vector<std::uint8_t*>& buffers : idle_)
        for (std::uint8_t* data : buffers) delete[] data;
}

WholeData WholeBuffers::Take(std::size_t size) {
    // 5000 bytes skip class 0 (4096) and take class 1 (8192); size 0 gets class 0.
    std::uint8_t sizeClass = 0;
    while (sizeClass < kClasses && ClassBytes(sizeClass) < size) ++sizeClass;
    if (sizeClass == kClasses) return WholeData(new std::uint8_t[size], WholeRelease{this, kOwnSize});
    {
        std::lock_guard<HandoffLock> lock(mutex_);
        std::vector<std::uint8_t*>& idle = idle_[sizeClass];
        if (!idle.empty()) {
            std::uint8_t* data = idle.back();
            idle.pop_back();
            idleBytes_ -= ClassBytes(sizeClass);
            return WholeData(data, WholeRelease{this, sizeClass});
        }
    }
    return WholeData(new std::uint8_t[ClassBytes(sizeClass)], WholeRelease{this, sizeClass});
}

void WholeBuffers::Give(std::uint8_t* data, std::uint8_t sizeClass) noexcept {
    {
        std::lock_guard<HandoffLock> lock(mutex_);
        std::vector<std::uint8_t*>& idle = idle_[sizeClass];
        // The byte limit spans all classes, and the capacity test keeps push_back from
        // reallocating, since a throw here would end the program.
        if (idleBytes_ + ClassBytes(sizeClass) <= kKeptBytes && idle.size() < idle.capacity()) {
            idle.push_back(data);
            idleBytes_ += ClassBytes(sizeClass);
            return;
        }
    }
    delete[] data;
}
