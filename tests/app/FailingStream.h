// A stream that takes a given number of bytes and then fails, as a full disk or a file-size limit
// does: the write that reaches the limit writes what fits, and it and every later write raise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace qz::test {

class TFailingStream final : public TStream {
public:
    explicit TFailingStream(int64_t room) : room_(room) {}
    int64_t Read(void* buffer, int64_t count) override { return bytes_.Read(buffer, count); }
    void Write(const void* buffer, int64_t count) override {
        const int64_t fits = std::min(count, room_);
        if (fits > 0) bytes_.Write(buffer, fits);
        room_ -= fits;
        if (fits < count) throw EWriteError("Cannot write to file \"x\". File too large");
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override { return bytes_.Seek(offset, origin); }
    int64_t Size() override { return bytes_.Size(); }
    // What reached the stream.
    std::string Text() const { return std::string(bytes_.Bytes().begin(), bytes_.Bytes().end()); }

private:
    TMemoryStream bytes_;
    int64_t room_;
};

}  // namespace qz::test
