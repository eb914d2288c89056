// The ordered output of a whole database's stream: whatever order the conversions write and end
// in, the target receives each slot's text whole, in slot order; text beyond the memory budget
// waits in a temporary file. Whatever write fails, a slot's text is whole or absent, and nothing
// follows text that was cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FailingStream.h"
#include "app/OrderedOutput.h"
#include "platform/Errors.h"

namespace qz {
namespace {

using test::TFailingStream;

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

std::string SlotText(size_t slot, int pieces) {
    std::string text;
    for (int p = 0; p < pieces; ++p) text += TextOf(slot, p);
    return text;
}

// Fails the keep files, or the target, at every point of the text, slots waiting in reverse
// order: each slot that reports no failure is in the target whole and in its place, a failed slot
// is absent or, when the target failed while it wrote, cut, and then nothing follows.
TEST(OrderedOutput, ASlotIsWholeOrAbsentWhateverWriteFails) {
    constexpr size_t kSlots = 4;
    constexpr int kPieces = 6;
    const int64_t total = static_cast<int64_t>(Expected(kSlots, kPieces).size());
    for (const bool failTarget : {false, true}) {
        for (int64_t room = 0; room <= total; room += 7) {
            SCOPED_TRACE((failTarget ? "target fails after " : "keep files fail after ") + std::to_string(room));
            TFailingStream target(failTarget ? room : total);
            TOrderedOutput ordered(target, kSlots, 0, [&]() -> std::unique_ptr<TStream> {
                return std::make_unique<TFailingStream>(failTarget ? total : room);
            });
            for (size_t s = kSlots; s-- > 0;) {
                try {
                    for (int p = 0; p < kPieces; ++p) {
                        const std::string text = TextOf(s, p);
                        ordered.Slot(s).Write(text.data(), static_cast<int64_t>(text.size()));
                    }
                } catch (const EWriteError&) {
                    // A conversion that failed still tries to end its text: that is refused too.
                    EXPECT_THROW(ordered.Slot(s).Write("ROLLBACK;\n", 10), EWriteError);
                }
                ordered.Finish(s);
            }
            const std::string out = target.Text();
            size_t at = 0;
            bool cut = false;
            for (size_t s = 0; s < kSlots; ++s) {
                const std::string text = SlotText(s, kPieces);
                if (cut) {
                    EXPECT_NE(ordered.Failure(s), "") << s;
                } else if (ordered.Failure(s).empty()) {
                    EXPECT_EQ(out.substr(at, text.size()), text) << s;
                    at += text.size();
                } else if (at < out.size()) {
                    // Only the target's failure cuts a slot's text; what went out is its beginning.
                    EXPECT_TRUE(failTarget);
                    EXPECT_LT(out.size() - at, text.size());
                    EXPECT_EQ(text.substr(0, out.size() - at), out.substr(at)) << s;
                    at = out.size();
                    cut = true;
                }
            }
            EXPECT_EQ(at, out.size());
            // Nothing fails when there is room for everything.
            if (room == total) {
                for (size_t s = 0; s < kSlots; ++s) EXPECT_EQ(ordered.Failure(s), "") << s;
            }
        }
    }
}

}  // namespace
}  // namespace qz
