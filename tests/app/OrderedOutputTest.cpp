// The ordered output of a whole database's stream: whatever order the conversions write and end
// in, the target receives each slot's text whole, in slot order; text beyond the memory budget
// waits in a temporary file.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/OrderedOutput.h"

namespace qz {
namespace {

std::string TextOf(size_t slot, int piece) {
    return "slot " + std::to_string(slot) + " piece " + std::to_string(piece) + std::string(slot * 7 % 50, '.') + "\n";
}

std::string Expected(size_t slots, int pieces) {
    std::string all;
    for (size_t s = 0; s < slots; ++s) {
        for (int p = 0; p < pieces; ++p) all += TextOf(s, p);
    }
    return all;
}

std::string TargetText(TMemoryStream& target) {
    std::string text(static_cast<size_t>(target.Size()), '\0');
    target.SetPosition(0);
    target.ReadExact(text.data(), static_cast<int64_t>(text.size()));
    return text;
}

TEST(OrderedOutput, SlotsEndingInAnyOrderReachTheTargetInSlotOrder) {
    // Budgets: none at all (every waiting text goes to a temporary file), a little, plenty.
    for (const int64_t budget : {int64_t{0}, int64_t{300}, TOrderedOutput::kMemoryBudget}) {
        SCOPED_TRACE(budget);
        constexpr size_t kSlots = 9;
        constexpr int kPieces = 40;
        TMemoryStream target;
        TOrderedOutput ordered(target, kSlots, budget);
        // Ended in reverse order, each written whole before it ends: the last slot waits longest.
        for (size_t s = kSlots; s-- > 0;) {
            int64_t written = 0;
            for (int p = 0; p < kPieces; ++p) {
                const std::string text = TextOf(s, p);
                ordered.Slot(s).Write(text.data(), static_cast<int64_t>(text.size()));
                written += static_cast<int64_t>(text.size());
            }
            EXPECT_EQ(ordered.Slot(s).Position(), written);  // what the slot wrote, kept or not
            ordered.Finish(s);
        }
        EXPECT_EQ(TargetText(target), Expected(kSlots, kPieces));
    }
}

TEST(OrderedOutput, ThreadsWritingSideBySide) {
    constexpr size_t kSlots = 12;
    constexpr int kPieces = 300;
    TMemoryStream target;
    TOrderedOutput ordered(target, kSlots, 2000);
    std::atomic<size_t> next{0};
    auto work = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (size_t s = next++; s < kSlots; s = next++) {
            for (int p = 0; p < kPieces; ++p) {
                const std::string text = TextOf(s, p);
                ordered.Slot(s).Write(text.data(), static_cast<int64_t>(text.size()));
                if (random() % 50 == 0) std::this_thread::yield();
            }
            ordered.Finish(s);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(TargetText(target), Expected(kSlots, kPieces));
}

}  // namespace
}  // namespace qz
