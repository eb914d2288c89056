// Memory for the large buffers that a conversion fills and reuses (the column values of a
// Parquet row group): a block of 2 MiB or more is mapped on its own and asked to be backed by
// huge pages where the system has them, so that filling it takes a few page faults rather than
// one for every 4 KiB. Smaller blocks come from the heap. The bytes are not zeroed first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace qz {

class TLargeBlock {
public:
    TLargeBlock() = default;
    // At least `bytes` bytes; throws std::bad_alloc when there is no memory for them.
    explicit TLargeBlock(size_t bytes);
    ~TLargeBlock() { Release(); }
    TLargeBlock(TLargeBlock&& other) noexcept { *this = std::move(other); }
    TLargeBlock& operator=(TLargeBlock&& other) noexcept {
        if (this != &other) {
            Release();
            heap_ = std::move(other.heap_);
            mapped_ = std::exchange(other.mapped_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    TLargeBlock(const TLargeBlock&) = delete;
    TLargeBlock& operator=(const TLargeBlock&) = delete;

    uint8_t* Data() const { return mapped_ != nullptr ? mapped_ : heap_.get(); }
    size_t Size() const { return size_; }

private:
    void Release() noexcept;

    std::unique_ptr<uint8_t[]> heap_;  // a small block
    uint8_t* mapped_ = nullptr;        // or a large one, mapped on its own
    size_t size_ = 0;
};

}  // namespace qz
