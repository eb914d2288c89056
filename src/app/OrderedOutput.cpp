#include "app/OrderedOutput.h"

#include "platform/Errors.h"

namespace qz {

namespace msg {
const char* const kStreamStopped =
    "Nothing of this table was written: an earlier write to the stream had failed, and nothing follows it.";
}  // namespace msg

namespace {
// The failure of the error being handled, never empty (an empty one would read as none).
std::string FailureOfCurrentError() {
    std::string failure = CurrentErrorMessage();
    return failure.empty() ? std::string(msg::kStreamStopped) : failure;
}
}  // namespace

class TOrderedOutput::TSlot final : public TStream {
public:
    TSlot(TOrderedOutput& owner, bool direct) : owner_(owner), direct_(direct) {}
    ~TSlot() override { DropKept(); }

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, SeekOrigin) override { return written_; }
    int64_t Size() override { return written_; }

    void Write(const void* buffer, int64_t count) override {
        if (count <= 0) return;
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) throw EWriteError(failure_);
        try {
            if (direct_) {
                owner_.WriteToTarget(buffer, count);
            } else {
                Keep(buffer, count);
            }
        } catch (...) {
            // Whatever this slot had, kept or written, is not whole: nothing more of it goes on.
            failure_ = FailureOfCurrentError();
            DropKept();
            throw;
        }
        written_ += count;
    }

    // What the slot kept goes to the target, and from now on what it writes.
    void GoDirect() noexcept {
        std::lock_guard lock(mutex_);
        if (direct_) return;
        direct_ = true;
        if (!failure_.empty()) return;  // its text was dropped already
        try {
            if (file_) {
                std::string block(1 << 20, '\0');
                for (int64_t at = 0;;) {
                    const int64_t n = file_->ReadAt(at, block.data(), static_cast<int64_t>(block.size()));
                    if (n <= 0) break;
                    owner_.WriteToTarget(block.data(), n);
                    at += n;
                }
            } else if (!memory_.empty()) {
                owner_.WriteToTarget(memory_.data(), static_cast<int64_t>(memory_.size()));
            }
        } catch (...) {
            // Part of the text may have reached the target: WriteToTarget stopped it, or the
            // kept text could not be read back, and then nothing may follow what went out.
            failure_ = FailureOfCurrentError();
            owner_.Stop(failure_);
        }
        DropKept();
    }

    std::string Failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    // Keeps text while slots before this one write: in memory within the budget, beyond it in
    // the keep file, which then takes everything kept so far.
    void Keep(const void* buffer, int64_t count) {
        if (file_) {
            file_->Write(buffer, count);
        } else if (owner_.inMemory_.load() + count > owner_.memoryBudget_) {
            file_ = owner_.keepFile_ ? owner_.keepFile_() : TFileStream::CreateTemporary();
            file_->Write(memory_.data(), static_cast<int64_t>(memory_.size()));
            owner_.inMemory_ -= static_cast<int64_t>(memory_.size());
            std::string().swap(memory_);
            file_->Write(buffer, count);
        } else {
            memory_.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
            owner_.inMemory_ += count;
        }
    }

    void DropKept() noexcept {
        owner_.inMemory_ -= static_cast<int64_t>(memory_.size());
        std::string().swap(memory_);
        file_.reset();
    }

    TOrderedOutput& owner_;
    std::mutex mutex_;
    bool direct_;
    std::string memory_;
    std::unique_ptr<TStream> file_;
    int64_t written_ = 0;
    std::string failure_;  // why this slot's text is not whole (empty: it is so far)
};

TOrderedOutput::TOrderedOutput(TStream& target, size_t slots, int64_t memoryBudget, TKeepFileMaker keepFile)
    : target_(target), memoryBudget_(memoryBudget), keepFile_(std::move(keepFile)), ended_(slots, false) {
    slots_.reserve(slots);
    for (size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<TSlot>(*this, i == 0));
}

TOrderedOutput::~TOrderedOutput() = default;

TStream& TOrderedOutput::Slot(size_t i) { return *slots_.at(i); }

void TOrderedOutput::WriteToTarget(const void* buffer, int64_t count) {
    std::lock_guard lock(targetMutex_);
    if (!stopped_.empty()) throw EWriteError(msg::kStreamStopped);
    try {
        target_.Write(buffer, count);
    } catch (...) {
        stopped_ = FailureOfCurrentError();
        throw;
    }
}

void TOrderedOutput::Stop(const std::string& failure) {
    std::lock_guard lock(targetMutex_);
    if (stopped_.empty()) stopped_ = failure;
}

void TOrderedOutput::Finish(size_t i) noexcept {
    std::lock_guard lock(order_);
    ended_.at(i) = true;
    while (head_ < ended_.size() && ended_[head_]) {
        ++head_;
        if (head_ < slots_.size()) slots_[head_]->GoDirect();
    }
}

std::string TOrderedOutput::Failure(size_t i) const { return slots_.at(i)->Failure(); }

std::string TOrderedOutput::Stopped() {
    std::lock_guard lock(targetMutex_);
    return stopped_;
}

}  // namespace qz
