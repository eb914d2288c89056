// The texts of several conversions on one target, in the order of the conversions, whatever
// order they end in: the stream of a whole database's scripts on standard output.
//
// Each conversion writes to a slot of its own. The first slot that has not ended writes straight
// through to the target; the others keep their text until every slot before them has ended, in
// memory up to a budget shared by all slots and beyond it in a temporary file that the system
// removes however the process ends. Writing never waits for another conversion.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Streams.h"

namespace qz {

class TOrderedOutput {
public:
    // The text that all waiting slots together keep in memory.
    static constexpr int64_t kMemoryBudget = int64_t{32} << 20;

    TOrderedOutput(TStream& target, size_t slots, int64_t memoryBudget = kMemoryBudget);
    ~TOrderedOutput();
    TOrderedOutput(const TOrderedOutput&) = delete;
    TOrderedOutput& operator=(const TOrderedOutput&) = delete;

    // The stream that conversion i writes to (its position counts what it wrote; it cannot be
    // read or cut back).
    TStream& Slot(size_t i);
    // Conversion i has ended: once every slot before it has ended, the next slot's kept text
    // goes to the target and that slot writes straight through. A failure to write to the
    // target raises its error here or in the slot's Write.
    void Finish(size_t i);

private:
    class TSlot;
    TStream& target_;
    const int64_t memoryBudget_;
    std::atomic<int64_t> inMemory_{0};  // declared before the slots, which count on it to the end
    std::vector<std::unique_ptr<TSlot>> slots_;
    std::vector<bool> ended_;
    size_t head_ = 0;  // the first slot that has not ended
    std::mutex order_;
};

}  // namespace qz
