// Blocks of memory for large reused buffers: small ones from the heap, large ones mapped on a
// huge page's boundary; every byte asked for is there to write and read, and a moved block
// keeps its bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/LargeBlock.h"

namespace qz {
namespace {

TEST(LargeBlock, EveryByteAskedForIsThere) {
    constexpr size_t kHugePage = size_t{2} << 20;
    for (const size_t bytes : {size_t{1}, size_t{4096}, kHugePage - 1, kHugePage, kHugePage + 1, 3 * kHugePage + 17}) {
        SCOPED_TRACE(bytes);
        TLargeBlock block(bytes);
        ASSERT_NE(block.Data(), nullptr);
        ASSERT_GE(block.Size(), bytes);
        if (bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % kHugePage, 0u);
            EXPECT_EQ(block.Size() % kHugePage, 0u);
        }
        std::memset(block.Data(), 0xA5, block.Size());
        EXPECT_EQ(block.Data()[block.Size() - 1], 0xA5);

        TLargeBlock moved(std::move(block));
        EXPECT_EQ(block.Data(), nullptr);
        EXPECT_EQ(block.Size(), 0u);
        EXPECT_EQ(moved.Data()[0], 0xA5);
        TLargeBlock assigned(16);
        assigned = std::move(moved);
        EXPECT_GE(assigned.Size(), bytes);
        EXPECT_EQ(assigned.Data()[assigned.Size() - 1], 0xA5);
    }
}

TEST(LargeBlock, NoBlockBeyondTheAddressSpace) { EXPECT_THROW(TLargeBlock(SIZE_MAX - 1), std::bad_alloc); }

}  // namespace
}  // namespace qz
