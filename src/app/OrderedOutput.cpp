#include "app/OrderedOutput.h"

#include <string>

namespace qz {

class TOrderedOutput::TSlot final : public TStream {
public:
    TSlot(TOrderedOutput& owner, bool direct) : owner_(owner), direct_(direct) {}
    ~TSlot() override { owner_.inMemory_ -= static_cast<int64_t>(memory_.size()); }

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, SeekOrigin) override { return written_; }
    int64_t Size() override { return written_; }

    void Write(const void* buffer, int64_t count) override {
        if (count <= 0) return;
        std::lock_guard lock(mutex_);
        if (direct_) {
            owner_.target_.Write(buffer, count);
        } else if (file_) {
            file_->Write(buffer, count);
        } else if (owner_.inMemory_.load() + count > owner_.memoryBudget_) {
            // Beyond the budget: what this slot keeps goes to a temporary file.
            file_ = TFileStream::CreateTemporary();
            file_->Write(memory_.data(), static_cast<int64_t>(memory_.size()));
            owner_.inMemory_ -= static_cast<int64_t>(memory_.size());
            std::string().swap(memory_);
            file_->Write(buffer, count);
        } else {
            memory_.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
            owner_.inMemory_ += count;
        }
        written_ += count;
    }

    // What the slot kept goes to the target, and from now on what it writes.
    void GoDirect() {
        std::lock_guard lock(mutex_);
        if (direct_) return;
        direct_ = true;
        if (file_) {
            std::string block(1 << 20, '\0');
            for (int64_t at = 0;;) {
                const int64_t n = file_->ReadAt(at, block.data(), static_cast<int64_t>(block.size()));
                if (n <= 0) break;
                owner_.target_.Write(block.data(), n);
                at += n;
            }
            file_.reset();
        } else if (!memory_.empty()) {
            owner_.target_.Write(memory_.data(), static_cast<int64_t>(memory_.size()));
            owner_.inMemory_ -= static_cast<int64_t>(memory_.size());
            std::string().swap(memory_);
        }
    }

private:
    TOrderedOutput& owner_;
    std::mutex mutex_;
    bool direct_;
    std::string memory_;
    std::unique_ptr<TFileStream> file_;
    int64_t written_ = 0;
};

TOrderedOutput::TOrderedOutput(TStream& target, size_t slots, int64_t memoryBudget)
    : target_(target), memoryBudget_(memoryBudget), ended_(slots, false) {
    slots_.reserve(slots);
    for (size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<TSlot>(*this, i == 0));
}

TOrderedOutput::~TOrderedOutput() = default;

TStream& TOrderedOutput::Slot(size_t i) { return *slots_.at(i); }

void TOrderedOutput::Finish(size_t i) {
    std::lock_guard lock(order_);
    ended_.at(i) = true;
    while (head_ < ended_.size() && ended_[head_]) {
        ++head_;
        if (head_ < slots_.size()) slots_[head_]->GoDirect();
    }
}

}  // namespace qz
