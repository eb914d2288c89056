#include "platform/LargeBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace qz {

namespace {

// The size of a huge page on the machines the program runs on; blocks of this size or more are
// mapped, in whole multiples of it.
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

TLargeBlock::TLargeBlock(size_t bytes) {
    if (bytes < kHugePage) {
        heap_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
        size_ = bytes;
        return;
    }
    if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped with a huge page more, so that the block can start on a huge page's boundary; what
    // lies before and after it is given back.
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned != start) munmap(mapped, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end != aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    mapped_ = reinterpret_cast<uint8_t*>(aligned);
    size_ = size;
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block works the same.
    madvise(mapped_, size_, MADV_HUGEPAGE);
#endif
}

void TLargeBlock::Release() noexcept {
    if (mapped_ != nullptr) munmap(mapped_, size_);
    mapped_ = nullptr;
    heap_.reset();
    size_ = 0;
}

}  // namespace qz
