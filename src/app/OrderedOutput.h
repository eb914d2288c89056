// The texts of several conversions on one target, in the order of the conversions, whatever
// order they end in: the stream of a whole database's scripts on standard output.
//
// Each conversion writes to a slot of its own. The first slot that has not ended writes straight
// through to the target; the others keep their text until every slot before them has ended, in
// memory up to a budget shared by all slots and beyond it in a temporary file that the system
// removes however the process ends. Writing never waits for another conversion.
//
// The stream is a database script, so that a slot's text is either whole or absent, and nothing
// ever follows text that was cut:
// - a slot whose kept text could not be kept (its temporary file failed, memory ran out) drops
//   all of it and refuses every later write: nothing of its conversion reaches the target;
// - once a write to the target fails, even in part, nothing more is written to it: the slot
//   that was writing and every later one are failed, and their texts are dropped.
// A conversion that ends with an error of its own still writes the ending that rolls its table
// back (its writes succeed); only what the slots could not carry is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace qz {

namespace msg {
// A slot's text dropped because an earlier write to the target had failed.
extern const char* const kStreamStopped;
}  // namespace msg

class TOrderedOutput {
public:
    // The text that all waiting slots together keep in memory.
    static constexpr int64_t kMemoryBudget = int64_t{32} << 20;
    // Makes the file a slot keeps its text in beyond the budget (a temporary file by default).
    using TKeepFileMaker = std::function<std::unique_ptr<TStream>()>;

    TOrderedOutput(TStream& target, size_t slots, int64_t memoryBudget = kMemoryBudget,
                   TKeepFileMaker keepFile = {});
    ~TOrderedOutput();
    TOrderedOutput(const TOrderedOutput&) = delete;
    TOrderedOutput& operator=(const TOrderedOutput&) = delete;

    // The stream that conversion i writes to (its position counts what it wrote; it cannot be
    // read or cut back). A write that cannot be carried raises its error.
    TStream& Slot(size_t i);
    // Conversion i has ended: once every slot before it has ended, the next slot's kept text
    // goes to the target and that slot writes straight through. Never raises: what fails is
    // kept as the failure of the slot it belongs to.
    void Finish(size_t i) noexcept;
    // Once every slot has ended: why slot i's text did not reach the target whole (empty when
    // it did).
    std::string Failure(size_t i) const;
    size_t Slots() const { return slots_.size(); }
    // The failure that stopped all writing to the target (empty: none did).
    std::string Stopped();

private:
    class TSlot;
    // Writes to the target unless an earlier write failed; a failure stops all later writes.
    void WriteToTarget(const void* buffer, int64_t count);
    // Stops the target after a failure found elsewhere (kept text that could not be read back).
    void Stop(const std::string& failure);

    TStream& target_;
    const int64_t memoryBudget_;
    const TKeepFileMaker keepFile_;
    std::atomic<int64_t> inMemory_{0};  // declared before the slots, which count on it to the end
    std::mutex targetMutex_;
    std::string stopped_;  // the failure that stopped the target (empty: none); under targetMutex_
    std::vector<std::unique_ptr<TSlot>> slots_;
    std::vector<bool> ended_;
    size_t head_ = 0;  // the first slot that has not ended
    std::mutex order_;
};

}  // namespace qz
